/*
 * Turns a form's controls into an INSERT or UPDATE for one row, runs it, and brings rows from a
 * dataset back into the controls. Each pass over a form starts in controles(), which picks the
 * widgets by name prefix and class and pairs them with a kind; saving, clearing and loading then
 * branch on that kind. A save looks the key up first, because the answer decides which form of
 * command montacomando builds and gravaregistro completes. The routines keep no list of controls
 * between calls, so a form may gain or lose widgets at run time.
 */
#include "cadastro.h"

#include "dataset.h"
#include "erros.h"
#include "filas.h"
#include "gravacao.h"
#include "logs.h"
#include "mensagens.h"
#include "rotinas.h"
#include "sqltext.h"
#include "uaguarde.h"
#include "uconsulta.h"
#include "ugeral.h"
#include "widgets/evcheckbox.h"
#include "widgets/evdateedit.h"
#include "widgets/evnumedit.h"
#include "widgets/evzeroedit.h"
#include "widgets/speedbutton.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>

namespace {

// The kind decides which cast and which branch a control gets. A new kind needs its own case in
// valorsalvo, limpa, carrega and carregavel: without one it falls to their defaults and is neither
// saved, cleared nor loaded.
enum class Tipo {
    Nenhum,
    Texto,
    Memo,
    Marca,
    Lista,
    Data,
    DataDB,
    Numero,
    NumeroDB,
    Zeros,
    Botao,
    BotaoRapido
};

// The order of the tests matters, because a qobject_cast to a base class also succeeds on a
// derived one. The DB variants come before TEvDateEdit and TEvNumEdit; tested after them, a
// TEvDBDateEdit would come out as Data and start being saved and loaded.
Tipo tipode(QWidget *w)
{
    if (qobject_cast<TEvDBDateEdit *>(w)) return Tipo::DataDB;
    if (qobject_cast<TEvDateEdit *>(w)) return Tipo::Data;
    if (qobject_cast<TEvDBNumEdit *>(w)) return Tipo::NumeroDB;
    if (qobject_cast<TEvNumEdit *>(w)) return Tipo::Numero;
    if (qobject_cast<TEvZeroEdit *>(w)) return Tipo::Zeros;
    if (qobject_cast<QLineEdit *>(w)) return Tipo::Texto;
    if (qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w)) return Tipo::Memo;
    if (qobject_cast<TEvCheckBox *>(w)) return Tipo::Marca;
    if (qobject_cast<QComboBox *>(w)) return Tipo::Lista;
    if (qobject_cast<TSpeedButton *>(w)) return Tipo::BotaoRapido;
    if (qobject_cast<QPushButton *>(w)) return Tipo::Botao;
    return Tipo::Nenhum;
}

// One control of the convention: the widget, its kind and its column as named.
struct Controle
{
    // Belongs to the form. The pointer is used only within the loop that asked for the list.
    QWidget *w;
    Tipo tipo;
    QString coluna;
};

// The form's controls that take part, in component order; with `semprimeiro` the form's
// first widget is left out whatever it is.
std::vector<Controle> controles(QWidget &form, bool semprimeiro)
{
    std::vector<Controle> lista;
    const QList<QWidget *> todos = form.findChildren<QWidget *>();
    // The index is signed, so a form without widgets gives an empty list even when starting at 1.
    // The first widget is dropped before its name is looked at, so it need not be one that takes
    // part.
    for (qsizetype i = semprimeiro ? 1 : 0; i < todos.size(); ++i) {
        QWidget *w = todos[i];
        const QString nome = w->objectName().trimmed();
        // A lone "t" is refused because no column name would be left after the prefix. For "tnome"
        // the column becomes "nome", in the case the widget was given; montacomando upper-cases
        // it.
        if (nome.size() < 2 || (nome[0] != u't' && nome[0] != u'T')) continue;
        const Tipo tipo = tipode(w);
        if (tipo != Tipo::Nenhum) lista.push_back({w, tipo, nome.mid(1)});
    }
    return lista;
}

// Only for a widget that tipode classed as Memo: whatever is not a QPlainTextEdit is cast to
// QTextEdit unchecked.
QString textomemo(QWidget *w)
{
    if (auto *p = qobject_cast<QPlainTextEdit *>(w)) return p->toPlainText();
    return static_cast<QTextEdit *>(w)->toPlainText();
}

// A check box's True or False. Firebird keeps the word in a text column as TRUE or FALSE;
// MySQL reads it as 1 or 0, which no reader of the setting takes for checked. Where a MySQL
// database takes the command (the main one, or the server of a form written there first) the
// word goes as the text Firebird would have kept.
QString marcasql(const QString &valor)
{
    // Without the global geral the word goes bare, as for Firebird. One MySQL side is enough to
    // choose the quoted form, since gravaregistro sends the same command text to the server and to
    // the local database.
    const bool mysql = geral && (geral->tipobancodedados == 2 || geral->conexao.ehMySql() ||
                                 geral->tipoconexaopdv == 2 || geral->pdv.ehMySql());
    return mysql ? quoted(valor.toUpper()) : valor;
}

// The value a control saves, as SQL text; empty for the controls that save nothing.
QString valorsalvo(const Controle &c, int modo)
{
    // An empty result makes montacomando leave the column out of the command. That is why a
    // missing date is returned as the word null and a zero amount as "0": the column is still
    // written, and an update can overwrite an older value.
    switch (c.tipo) {
    case Tipo::Texto:
        return quoted(static_cast<QLineEdit *>(c.w)->text());
    case Tipo::Memo: {
        const QString t = textomemo(c.w);
        return quoted(modo == 1 ? t.trimmed() : t);
    }
    case Tipo::Marca:
        return marcasql(static_cast<TEvCheckBox *>(c.w)->valorTexto());
    case Tipo::Lista:
        return quoted(static_cast<QComboBox *>(c.w)->currentText());
    case Tipo::Data: {
        auto *d = static_cast<TEvDateEdit *>(c.w);
        // An insert trusts the parsed date. An update reads the text on screen instead: text
        // beginning with "00", such as 00/00/0000, is saved as null, and other text goes through
        // lerdata.
        if (modo == 1) return d->date().isValid() ? quoted(datasql(d->date())) : "null";
        const QString t = d->textoData().trimmed();
        return t.startsWith("00") ? QStringLiteral("null") : quoted(datasql(lerdata(t)));
    }
    case Tipo::Numero: {
        const Money v = static_cast<TEvNumEdit *>(c.w)->value();
        return v.isZero() ? QStringLiteral("0") : valorsql(v);
    }
    // The DB variants, the zero-filled edits and the buttons end here: they follow the clear and
    // enable modes where those apply, but never reach the command.
    default:
        return {};
    }
}

// A key goes into SQL bare only when it is a plain number: anything else would be read as
// SQL ("1 or 1=1").
bool numeropuro(const QString &valor)
{
    // Accepts 12, -3 and 4.50; refuses an empty text, 1,5 with a comma, +5 and 1e3. Outer spaces
    // are ignored here, so a caller that uses the key bare trims it as well.
    static const QRegularExpression numero(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    return numero.match(valor.trimmed()).hasMatch();
}

// With `aspas` off, " 12 " becomes 12 while A12 is quoted; with it on, 12 is quoted too. The
// quoted form keeps outer spaces, because in a text key they may be part of the value.
QString valorchavesql(const QString &valor, bool aspas)
{
    return aspas || !numeropuro(valor) ? quoted(valor) : valor.trimmed();
}

// Hides each wait window rather than deleting it, so pointers others hold to it stay valid.
void fechaaguarde()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *a = qobject_cast<Taguarde *>(w)) a->hide();
}

// The tables whose rows belong to a store.
const QStringList tabelasdaloja = {
    "ANDAOS",   "COTACAO",    "ENTRADAS",  "ENTREGAS", "FCAIXA",  "FECORCA",    "FEC_ENTRADAS",
    "FEC_NOTA", "FEC_SAIDAS", "LIBERACAO", "MINIMO",   "OLEO",    "ORCAMENTO",  "OS",
    "PAGAR",    "PDV",        "PRECOSFOR", "PRODNOTA", "RECEBER", "RECPARCIAL", "REGPDV",
    "RESERVA",  "SAIDAS",     "TIPOVEND",  "CTE",      "INUTNFE", "TIPOVORC",   "LANBANCO",
};

void limpa(const Controle &c)
{
    switch (c.tipo) {
    case Tipo::Texto:
        static_cast<QLineEdit *>(c.w)->clear();
        break;
    case Tipo::Numero:
    case Tipo::NumeroDB:
        static_cast<TEvNumEdit *>(c.w)->limpa();
        break;
    case Tipo::Zeros:
        static_cast<TEvZeroEdit *>(c.w)->limpa();
        break;
    case Tipo::Data:
    case Tipo::DataDB:
        static_cast<TEvDateEdit *>(c.w)->limpa();
        break;
    case Tipo::Memo:
        if (auto *p = qobject_cast<QPlainTextEdit *>(c.w))
            p->clear();
        else
            static_cast<QTextEdit *>(c.w)->clear();
        break;
    case Tipo::Marca:
        static_cast<TEvCheckBox *>(c.w)->setChecked(false);
        break;
    case Tipo::Lista: {
        auto *l = static_cast<QComboBox *>(c.w);
        // When the list has no " " item, findText gives -1, which leaves the combo without a
        // selection. An editable combo keeps its own edit text, so that is emptied separately.
        l->setCurrentIndex(l->findText(QStringLiteral(" ")));
        if (l->isEditable()) l->setEditText(QString());
        break;
    }
    default:
        break;
    }
}

// A null date or number leaves the control as it was, so the caller must clear the form first or
// the previous row's value stays visible; atualizaform does so.
void carrega(const Controle &c, const Campo &v)
{
    switch (c.tipo) {
    case Tipo::Texto:
        static_cast<QLineEdit *>(c.w)->setText(v.asString());
        break;
    case Tipo::Memo:
        if (auto *p = qobject_cast<QPlainTextEdit *>(c.w))
            p->setPlainText(v.asString());
        else
            static_cast<QTextEdit *>(c.w)->setPlainText(v.asString());
        break;
    case Tipo::Marca:
        static_cast<TEvCheckBox *>(c.w)->carregaValor(v.asString());
        break;
    case Tipo::Lista: {
        auto *l = static_cast<QComboBox *>(c.w);
        // A stored text that is not among the items gives index -1 and shows no selection; the
        // text is not added to the list.
        l->setCurrentIndex(l->findText(v.asString()));
        break;
    }
    case Tipo::Data:
        if (!v.isNull()) static_cast<TEvDateEdit *>(c.w)->setDate(v.asDate());
        break;
    case Tipo::Numero:
        if (!v.isNull()) static_cast<TEvNumEdit *>(c.w)->setValue(v.asMoney());
        break;
    default:
        break;
    }
}

// Asked before the field is looked up. A button named with the "t" prefix usually has no column
// behind it, and looking one up would end the loading of the whole form.
bool carregavel(Tipo t)
{
    return t == Tipo::Texto || t == Tipo::Memo || t == Tipo::Marca || t == Tipo::Lista ||
           t == Tipo::Data || t == Tipo::Numero;
}

// Removes a single comma, the one montacomando leaves after its last column or value.
QString semvirgulafinal(QString texto)
{
    if (texto.endsWith(u',')) texto.chop(1);
    return texto;
}

} // namespace

bool tabelacomloja(const QString &tabela)
{
    return tabelasdaloja.contains(tabela.trimmed().toUpper());
}

// A control tdesconto holding zero gives "(DESCONTO) VALUES(0" in modo 1 and "DESCONTO=0" in modo
// 2. Columns and values are appended in the same pass, so their order always agrees. `saida` is
// assigned only once everything is built; a failure before that leaves the caller's text
// untouched.
void montacomando(const QString &tabela, QWidget &form, QString &saida, int modo)
{
    try {
        QString colunas, valores = QStringLiteral(" VALUES("), sets;
        // The columns and values of every control that takes part.
        for (const Controle &c : controles(form, true)) {
            const QString valor = valorsalvo(c, modo);
            if (valor.isEmpty()) continue;
            const QString coluna = c.coluna.toUpper();
            if (modo == 1) {
                colunas += coluna + ",";
                valores += valor + ",";
            } else {
                sets += coluna + "=" + valor + ",";
            }
        }
        // The store's rows also carry the store.
        if (modo == 1 && tabelacomloja(tabela)) {
            // This column comes from the session and not from a control, so a form for one of
            // these tables must not have its own tcodloja taking part, or an insert would name
            // CODLOJA twice.
            colunas += QStringLiteral("CODLOJA,");
            valores += QString::number(geral ? geral->codigogeraldaloja : 0) + ",";
        }
        saida = modo == 1 ? "(" + semvirgulafinal(colunas) + ")" + semvirgulafinal(valores)
                          : semvirgulafinal(sets);
    } catch (...) {
        aviso(QStringLiteral("Erro ao montar comando para gravação: "));
    }
}

// The checks run from blank key to operator's confirmation to key lookup, and each can end the
// call before anything is written. Only then is the command built, once, and the same text is used
// for every database it goes to. False can therefore mean a refusal by the operator as well as a
// failure.
bool gravaregistro(const QString &tabelainformada,
                   QWidget &form,
                   const QString &chave,
                   bool servidorprimeiro,
                   bool aspaschave,
                   bool confirmar,
                   const QString &textoauditoria,
                   bool auditoria,
                   bool exporta,
                   const QString &valorchave,
                   bool novo)
{
    try {
        // A blank key names no row.
        if (valorchave.trimmed().isEmpty()) {
            QString resposta;
            pergunta(QString(),
                     valorchave +
                         " em branco, favor selecionar um registro para alteração ou incluir "
                         "antes de salvar",
                     2, resposta);
            return false;
        }
        // Done before the questions, so the controls stay enabled even when the operator declines
        // or the write fails, and the row can be corrected and saved again.
        estadocampos("H", form);
        const QString tabela = tabelainformada.trimmed().toUpper();
        if (confirmar && !mensagem("Confirmação de gravação",
                                   "Confirma a gravação desse registro ? ", "CONFIRMA", 310))
            return false;
        // A lookup that fails says nothing about the row: nothing is written.
        const QString chavesql = valorchavesql(valorchave, aspaschave);
        bool existe = false;
        try {
            Dataset consulta(geral ? &geral->conexao : nullptr, "sqlconsulta");
            consulta.open(traduzsql("select " + chave + " from " + tabela + " where " + chave +
                                    "=" + chavesql));
            existe = !consulta.isEmpty();
        } catch (const std::exception &e) {
            mensagem("Erro", "Erro ao criar query (gravaregistro): " + textoerro(e), "ERRO", 310);
            return false;
        }
        // Without `novo`, a key that is already there is the normal case of an edit and leads to
        // the update below.
        if (novo && existe) {
            mensagem("Erro",
                     "Já existe um registro com o código " + valorchave.trimmed() +
                         ", o novo registro não foi gravado",
                     "ERRO", 310);
            return false;
        }
        // An insert for a new key, an update for one that is there.
        QString partes;
        // For a table T outside the store list, key COD 12 and one control tdesconto at zero, an
        // existing row gives "update T set DESCONTO=0 where COD=12" and a new one "insert into
        // T(DESCONTO) VALUES(0)". The key value enters only the where: in an insert, the key
        // column is filled only if a control that takes part is named after it.
        montacomando(tabela, form, partes, existe ? 2 : 1);
        const QString comando =
            existe ? "update " + tabela + " set " + partes + " where " + chave + "=" + chavesql
                   : "insert into " + tabela + partes + ")";
        // Written to the server first: both or the operator is told which failed.
        if (servidorprimeiro) {
            // A new row whose commit's answer was lost is looked for before it goes again.
            const bool noservidor =
                existe ? gravaservidor(comando)
                       : gravaservidorunico(comando, "select count(*) from " + tabela + " where " +
                                                         chave + "=" + chavesql);
            if (!noservidor) {
                mensagem("Erro",
                         "Ocorreu um erro na gravação deste registro no banco do servidor! "
                         "Verifique a conexão!",
                         "ERRO", 310);
                return false;
            }
            // Reached only after the server accepted the command. A failure here does not undo the
            // server's row, so the operator gets a message of its own.
            if (!gravabanco(comando)) {
                mensagem("Erro",
                         "Gravei esses dados no Servidor! Mas Ocorreu um erro na gravação deste "
                         "registro no banco local!",
                         "ERRO", 310);
                return false;
            }
            // The server path ends here, so `exporta` and `auditoria` have no effect when
            // `servidorprimeiro` is on.
            return true;
        }
        // A broadcast change and its station rows are one transaction.
        if (!(exporta ? gravaeexporta(comando) : gravabanco(comando))) {
            mensagem("ERRO",
                     "Ocorreu um erro na gravação deste registro, consulte o log do sistema",
                     "ERRO", 310);
            gravalog(comando);
            // A wait window still open at this point would otherwise stay on the screen after the
            // failed save.
            fechaaguarde();
            return false;
        }
        // The action stands without it: a trail line refused is in the error log.
        if (auditoria) (void)gravaauditoria((existe ? "ALTEROU " : "INCLUIU ") + textoauditoria);
        return true;
    } catch (const std::exception &e) {
        mensagem("ERRO", "Ocorreu um erro na gravação deste registro, consulte o log do sistema",
                 "ERRO", 310);
        gravalog(textoerro(e));
        return false;
    }
}

// Tries up to two forms of the key. For 12 it first deletes with the bare number and, if that
// command fails, repeats it with the key quoted, which suits a text column; A12 goes straight to
// the quoted form. A bare delete that runs without failure ends the call even if it matched no
// row.
bool apagaregistro(const QString &tabelainformada,
                   const QString &chave,
                   const QString &valorchave,
                   bool exporta)
{
    const QString tabela = tabelainformada.trimmed().toUpper();
    if (valorchave.trimmed().isEmpty()) {
        aviso(valorchave + " inválido, favor selecionar um registro para exclusão");
        return false;
    }
    if (!confirmaapaga("Confirma a Exclusão deste registro ? ")) return false;
    const QString inicio = "delete from " + tabela + " where " + chave + "=";
    // Bare only for a plain number: "1 or 1=1" must never reach the database as SQL.
    if (numeropuro(valorchave)) {
        const QString comando = inicio + valorchave.trimmed();
        if (exporta ? gravaeexporta(comando) : gravabanco(comando)) return true;
    }
    // The stations must lose the row as well, whichever form of the key removed it here.
    const QString comando = inicio + quoted(valorchave);
    if (!(exporta ? gravaeexporta(comando) : gravabanco(comando))) {
        aviso("Erro ao apagar o Registro, talvez ele já tenha sido apagado ou não foi selecionado");
        return false;
    }
    return true;
}

// A non-blank `filtro` wins and the key is then ignored. It is appended right after the table
// name, so it must bring its own "where" or "order by". The controls are left empty: showing the
// row found takes a later carregacampos.
void resultadoconsulta(Dataset &query,
                       const QString &tabelainformada,
                       const QString &chave,
                       bool aspaschave,
                       QWidget &form,
                       const QString &filtro,
                       const QString &valorchave)
{
    const QString tabela = tabelainformada.trimmed().toUpper();
    try {
        query.close();
        if (!filtro.trimmed().isEmpty())
            query.open("select * from " + tabela + " " + filtro);
        else
            query.open("select * from " + tabela + " where " + chave + "=" +
                       valorchavesql(valorchave, aspaschave));
    } catch (const std::exception &e) {
        // The failure is only shown; the form is still cleared and enabled, so no values of an
        // earlier row remain beside a query that did not open.
        erro("Erro no resultadoconsulta: " + textoerro(e));
    }
    estadocampos("L", form);
    estadocampos("H", form);
}

// The refresh comes first because it restores the position that back and on count from: on row 5,
// movimento 3 re-reads the rows, returns to row 5 and then steps to row 6. A movimento outside 1
// to 4 just reloads the current row.
void atualizaform(Dataset &query, QWidget &form, int movimento)
{
    acaotabela(query, "REFRESH");
    switch (movimento) {
    case 1:
        query.first();
        break;
    case 2:
        query.prior();
        break;
    case 3:
        query.next();
        break;
    case 4:
        try {
            query.last();
        } catch (...) {
        }
        break;
    default:
        break;
    }
    estadocampos("L", form);
    carregacampos(query, form);
}

// Disabling passes over speed buttons so they can still be clicked while the fields are locked,
// whereas enabling includes them. An exception ends the pass silently, leaving the remaining
// controls as they were.
void estadocampos(const QString &modo, QWidget &form)
{
    const QString m = modo.trimmed().toUpper();
    if (m != "L" && m != "D" && m != "H") return;
    try {
        for (const Controle &c : controles(form, true)) {
            if (m == "L")
                limpa(c);
            else if (m == "H")
                c.w->setEnabled(true);
            else if (c.tipo != Tipo::BotaoRapido)
                c.w->setEnabled(false);
        }
    } catch (...) {
    }
}

void carregacampos(Dataset &dados, QWidget &form)
{
    // Shared state outside the form: loading a row also drops whatever filter text was held here.
    filtroconsultasemorder.clear();
    for (const Controle &c : controles(form, false)) {
        if (!carregavel(c.tipo)) continue;
        try {
            carrega(c, dados.fieldByName(c.coluna));
        } catch (const std::exception &e) {
            mensagem(QString(), "Erro ao carregar dados: " + textoerro(e) + "  campo: " + c.coluna,
                     QString(), 310);
            // Stopping at the first failure gives one message instead of one per control. Controls
            // already passed keep the new row's values, and those after it are not touched.
            return;
        }
    }
}

void acaotabela(Dataset &dados, const QString &acao)
{
    const QString a = acao.trimmed().toUpper();
    try {
        if (a == "GRAVA") {
            dados.post();
        } else if (a == "REFRESH") {
            // A closed dataset, or one without SQL text such as a memory table, has nothing to
            // read again and is left as it is, including any pending edit.
            if (!dados.active() || dados.sql().trimmed().isEmpty()) return;
            dados.cancel();
            // Read before the reopening, which loses the position. recNo counts from 1 and moveTo
            // from 0, so record 5 is asked for as 4. The place is kept by number and not by key:
            // if rows were added or removed meanwhile, another row may be current afterwards.
            const int posicao = dados.recNo() - 1;
            dados.open();
            dados.moveTo(posicao);
        } else if (a == "CANCELA") {
            dados.cancel();
        } else if (a == "APAGA") {
            dados.deleteRow();
        }
    } catch (...) {
    }
}

void carregalojas(QWidget &) {}
