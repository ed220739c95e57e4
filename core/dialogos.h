#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QFrame>
#include <QString>
#include <initializer_list>

class QGridLayout;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class TSpeedButton;

// What the small shared dialogs (authorisation, input, print destination, stock, postal
// code) have in common: the look of a till's screen (a dark title bar, large type, big
// buttons with their key in the caption) and the on-screen keypad for touch screens.

namespace visual {
inline const QColor azul = QColor(0x0B, 0x3D, 0x91);  // title bars
inline const QColor verde = QColor(0x1E, 0x8E, 0x3E); // confirm
inline const QColor cinza = QColor(0x5F, 0x63, 0x68); // back / cancel
inline const QColor fundo = Qt::white;
inline const QColor selecao = QColor(0, 92, 185); // the selected row of the lists
} // namespace visual

// The title bar: white bold type on the dark blue, centred.
QLabel *barratitulo(QWidget *pai, const QString &texto);
// The line under the buttons that tells the operator the keys ("Enter confirma · Esc cancela").
QLabel *dicateclas(QWidget *pai, const QString &texto);
// A flat button on a rounded panel of the given colour; the panel is what goes into layouts.
QFrame *painelbotao(QWidget *pai, const QColor &cor, TSpeedButton *&botao, const QString &texto);
// A button's panel would give way down to its least width, below its caption's, and a form too
// narrow for a row of them cut their captions: each panel of the form's buttons keeps its
// caption's width, and the form's layout grows the form to hold them. Called once the form's
// fonts have their final size (after ajustaescala).
void paineisinteiros(QWidget &form);
// The frameless dialogs' body: a white panel inside a thin dark-blue border, so that the
// dialog stands out from a white screen behind it. The dialog's layout holds only the body.
QFrame *corpodialogo(QWidget *dialogo);
// Paints a widget's background.
void pintafundo(QWidget *w, const QColor &cor);
// A caption and, beside it, the label of its value, on a row of a form's header grid; the value
// label.
QLabel *campocabecalho(QWidget *pai, QGridLayout *g, int linha, int coluna, const QString &rotulo);

// The top bar of the lookups: "Voltar (Esc)", the insert button (hidden until a lookup offers
// it) and the title, white on the dark blue.
struct BarraConsulta
{
    QFrame *barra;
    QHBoxLayout *linha;
    QFrame *pnl_sai;
    TSpeedButton *bsai;
    QFrame *pnl_insere;
    TSpeedButton *binsere;
    QLabel *titulo;
};
BarraConsulta barraconsulta(QWidget *pai, const QString &insere, const QString &titulo);

// The keys the lookups take alike as they go down: Enter moves on to the next field, but for
// the fields that act on it themselves (the grid chooses, a search text searches); Esc acts as
// it comes up; Alt+F4 does nothing. True when the key was taken.
bool teclaconsulta(QWidget &form, QKeyEvent *e, std::initializer_list<const QWidget *> proprios);

// The Enter of the main keyboard or of the numeric keypad: the operator's confirm, either way.
bool enter(int tecla);

// The on-screen keypad: its keys type into the widget that has the focus, as the physical
// keyboard would, without taking the focus themselves. "NumPad" shows digits, comma and
// backspace; the default layout adds the letters and the blank.
class TecladoVirtual : public QFrame
{
    Q_OBJECT

public:
    explicit TecladoVirtual(QWidget *parent = nullptr);
    QString layoutTeclado() const { return m_layout; }
    void setLayoutTeclado(const QString &nome);

private:
    void monta();
    void tecla(int codigo, const QString &texto);
    QString m_layout;
};

// Forms owned by the application: created once into their instance pointer and kept, hidden
// between uses, until the program ends (each form's destructor empties its pointer).
template<class T> T &criaform(T *&instancia)
{
    if (!instancia) {
        instancia = new T;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, instancia,
                         &QObject::deleteLater);
    }
    return *instancia;
}
