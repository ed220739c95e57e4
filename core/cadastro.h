#pragma once

#include <QString>

class Dataset;
class QWidget;

// The registration-form routines. A registration form keeps one row of one table on screen
// in plain controls named after their columns: a control whose name is "t" followed by a
// column name holds that column (tnome holds NOME, tcodcidade CODCIDADE). From the controls
// these routines build the INSERT or UPDATE, write it, clear, disable and enable the controls
// and load a row back into them. None of them raises.
//
// Which controls take part: a widget whose object name, trimmed, begins with "t" or "T" and
// whose class is one of these (the most specific class counts):
//
//   class                       saved as                       loaded   "L"        "D" / "H"
//   QLineEdit (edit, mask edit,
//     TEvEditBtn)               text, quoted                   text     cleared    off / on
//   QPlainTextEdit, QTextEdit   text, quoted (trimmed when
//                               inserting)                     text     cleared    off / on
//   TEvCheckBox                 True / False, bare             checked  unchecked  off / on
//   QComboBox                   text, quoted                   item     item " "   off / on
//   TEvDateEdit                 date or null                   date     cleared    off / on
//   TEvNumEdit                  number with a point, bare      value    cleared    off / on
//   TEvZeroEdit, TEvDBDateEdit,
//     TEvDBNumEdit              -                              -        cleared    off / on
//   TSpeedButton                -                              -        -          stays / on
//   QPushButton                 -                              -        -          off / on
//
// The order is the form's component order: its widgets depth first, each parent before its
// children, children in the order they were given their parent (QObject::findChildren).
// Saving and the modes pass over the form's first widget in that order; loading does not, so
// a form can keep a control out of the saved row by making it its first widget.

// Builds the column part of the command: for insert (modo 1) "(COLS) VALUES(VALS" (the
// caller closes the bracket), for update (modo 2) "COL=VAL,...". A row of one of the
// store's tables (CODLOJA) also gets the current store on insert, never on update.
void montacomando(const QString &tabela, QWidget &form, QString &saida, int modo);

// Writes the form's row: an UPDATE when the key already exists, else an INSERT. With
// `servidorprimeiro` the server database is written first and then the local one; otherwise
// the local one, then the optional broadcast to the stations and the audit line. True when
// the row was written. The key goes in bare only when it is a plain number and `aspaschave`
// is off. A lookup of the key that fails writes nothing. With `novo` the row is a new record
// under a key drawn for it: a row already there with that key is refused with a message,
// never updated.
bool gravaregistro(const QString &tabela,
                   QWidget &form,
                   const QString &chave,
                   bool servidorprimeiro,
                   bool aspaschave,
                   bool confirmar,
                   const QString &textoauditoria,
                   bool auditoria,
                   bool exporta,
                   const QString &valorchave,
                   bool novo = false);

// Deletes one row after the operator confirms; true when the delete ran without failure.
bool apagaregistro(const QString &tabela,
                   const QString &chave,
                   const QString &valorchave,
                   bool exporta);

// Reopens the query on one row (the key) or on the filter, then clears and enables the
// controls.
void resultadoconsulta(Dataset &query,
                       const QString &tabela,
                       const QString &chave,
                       bool aspaschave,
                       QWidget &form,
                       const QString &filtro,
                       const QString &valorchave);

// Re-reads the query, moves first (1), back (2), on (3) or last (4), and loads the row.
void atualizaform(Dataset &query, QWidget &form, int movimento);

// "L" clears, "D" disables and "H" enables the controls; any other letter does nothing.
void estadocampos(const QString &modo, QWidget &form);

// Loads the current row into the controls; the first column missing from the row stops it
// with "Erro ao carregar dados: ".
void carregacampos(Dataset &dados, QWidget &form);

// "GRAVA" posts the row being edited, "REFRESH" re-reads the rows keeping the position,
// "CANCELA" drops the edit, "APAGA" deletes the current row. Failures are ignored.
void acaotabela(Dataset &dados, const QString &acao);

// Kept for the forms that call it: the stores are not loaded into registration forms.
void carregalojas(QWidget &form);

// Whether rows inserted into the table carry the current store (CODLOJA).
bool tabelacomloja(const QString &tabela);
