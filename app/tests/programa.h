#pragma once

// What the tests that run the built till share: an X server of their own (Xvfb), the program
// started on an installation folder with its probe (app/sonda.h) and the operator's keyboard
// (XTest), the demo installation and a reader of its main database.
#include "tecladox.h"
#include "testsupport/instalacao.h"
#include "testsupport/sefazteste.h"
#include "testsupport/servidorx.h"

#include <QPoint>
#include <QProcess>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

// What the program's probe told of the screen at one moment.
struct Tela
{
    QString texto;
    QString linha(const QString &chave) const;
    bool mostra(const QString &t) const { return texto.contains(t); }
    QString ativa() const { return linha("ativa"); }
    QString modal() const { return linha("modal"); }
    QString foco() const { return linha("foco"); }
    // The emission form named is up with nothing under way.
    bool ocioso(const QString &janela) const { return texto.contains("\nocioso " + janela + '\n'); }
    // Logged in: the demo store shows in the start-up form's status bar.
    bool logado() const { return mostra("texto fbalcora QLabel N° LJ: 1 "); }
    // The frame of a visible window: x, y, width, height (empty when it is not shown).
    QList<int> janela(const QString &nome) const;
    // The centre of an enabled button of the window by its text (empty when there is none).
    QList<int> botao(const QString &janela, const QString &texto) const;
    // The captions of the window's visible buttons that are drawn wider than their button
    // (shown cut), each with its width and the button's; and how many captions were measured.
    QStringList legendascortadas(const QString &janela, int *medidas = nullptr) const;
};

// The till running on its installation, and the operator's keyboard.
class Programa
{
public:
    Programa(const QString &pasta, const QString &display);
    ~Programa();
    Programa(const Programa &) = delete;
    Programa &operator=(const Programa &) = delete;

    // The program started and the test reaches its display.
    bool iniciou();
    QProcess &processo() { return m_processo; }
    // Every window the program showed fitted its screen.
    QStringList foradatela;
    // The button captions the program showed cut, each once, after its window's name and
    // with its width and the button's ("fexpcampos: &Pesquisar/salvar (119 > 115)").
    QStringList legendascortadas;

    Tela tela();
    // The start-up form in the SAT edition, through the probe, before the login.
    void edicaosat();
    // The till's clock run `fator` times faster, through the probe: its waits on peers end
    // without the test waiting them out.
    void acelera(int fator);
    // Waits until the screen shows what the test expects, as the operator looks before
    // typing; false (and the screen's last state in the failure) when it never does.
    bool espera(const std::function<bool(const Tela &)> &condicao, const char *oque);
    bool esperafoco(const QString &campo, const QString &janela);
    // Waits until the program has received every key the test sent and handled them all
    // (none waits for a window, nor to be told from a scanner's code): what they would start
    // has started.
    bool ocioso(const char *oque);

    // Each key goes down and up as a keyboard sends it; pausa is the time after it (a scanner
    // sends a whole code in well under a tenth of a second).
    // segura: how long the key stays down.
    void tecla(unsigned long simbolo, int pausa = 2, int segura = 0);
    // A key with a modifier held (Alt for a button's accelerator, Ctrl for the sale's keys).
    void atalho(unsigned long modificador, unsigned long simbolo, int pausa = 2);
    void digita(const QString &texto, int pausa = 2);
    // A code as a scanner sends it, in one burst: its digits `pausa` ms apart, its Return
    // following the last one within 3 to 6 ms.
    void le(const QString &codigo, int pausa = 4);
    // A click of the mouse's left button on the button of the window with that text.
    void clica(const QString &janela, const QString &texto);
    void enter();
    // No window keeps the focus; the pointer rests on the window named, at its centre or at
    // the point `onde` of it.
    void semfoco(const QString &janela, QPoint onde = {});
    // The mouse rests at that point of the screen (where the cashier left it); the keyboard's
    // focus stays where it is.
    void aponta(QPoint onde) { m_x.aponta(onde.x(), onde.y()); }
    // The screen written to a PNG file.
    bool captura(const QString &png) { return m_x.captura(png); }

private:
    void confere(const Tela &t);
    Tela pergunta(const QByteArray &linha);

    QString m_pasta;
    QString m_sonda;
    TecladoX m_x;
    QProcess m_processo;
};

// The demo installation's data (scripts/demo.sql) in a folder of the test's own: the demo
// scripts/demo.sh makes, without its NFC-e settings and server database.
void instalademo(const InstalacaoTeste &inst);

// The installation's main database, opened for a few reads or statements while the program
// runs or after it ended; each object sees what was committed when it opened.
class BancoPrincipal
{
public:
    explicit BancoPrincipal(const InstalacaoTeste &inst);
    // Another database file of the machine (a local path).
    explicit BancoPrincipal(const QString &arquivo);
    ~BancoPrincipal();
    BancoPrincipal(const BancoPrincipal &) = delete;
    BancoPrincipal &operator=(const BancoPrincipal &) = delete;
    // The first column of the first row, trimmed ("(the error)" when it fails).
    QString valor(const QString &sql);
    // The statements, in one transaction; the error's text, empty when they ran.
    QString executa(const QStringList &comandos);

private:
    QString m_nome;
};

// The login as user G with password S, each field cleared first, each key for the field that
// shows; digitalogin ends with the password's Enter, entra when the store shows in the status
// bar.
void digitalogin(Programa &p);
void entra(Programa &p);
// The login is over: the store shows in the status bar, and no box showed on the way.
void esperalogado(Programa &p);
// The manager's authorisation by keys: the second seller of the list (when the dialog shows
// one), his password 2.
void gerente(Programa &p);
// A function of the till function menu from the start-up form: F2, its number, the manager
// and yes to the operation.
void funcao(Programa &p, const QString &numero);
// F5 on the start-up form, the first seller with the password 1: the sale screen opens, its
// recovery of an interrupted sale first.
void escolhevendedor(Programa &p);
// The same, ending with the sale screen's code field taking the keys.
void abrevenda(Programa &p);
// The sale of the demo's two items by keys on the open sale screen (the coffee by its barcode,
// product 4 by its code), F5, cash, 50,00: ends when the amount is entered.
void vendeduasitens(Programa &p);
// F5 and one payment line by keys: the method's code, then, once the amount is asked, the
// amount and Enter.
void paga(Programa &p, const QString &forma, const QString &valor);
// Leaving the till by keys: Esc on the start-up form and Enter (yes) to the question.
void sai(Programa &p);
// On the sale screen's payment field: cash for the amount typed, the emission form left by Esc;
// ends at the idle screen.
void fechaemdinheiro(Programa &p, const QString &valor);
// A message box or question showing the text, answered by Enter; ends once it is gone.
void entercaixa(Programa &p, const char *texto);
// Tab until the field of the window takes the keys, as the operator does looking at the
// screen: each Tab only once the one before has moved the focus (on a loaded machine a Tab
// sent ahead went past the field).
void tabula(Programa &p, const QString &campo, const QString &janela, int vezes = 80);

// The demo installation in production against the authority's stand-in: its A1 certificate,
// the emission starting by itself, the receipt on the printer of LPT2 (nfce.txt); and the X
// server the program shows on.
struct Emissao
{
    InstalacaoTeste inst{InstalacaoTeste::Opcoes{.criaGeral = false}};
    SefazTeste sefaz;
    ServidorHttp internet;
    ServidorX x{1024, 768};

    void prepara();
};

// The emission form shows the note authorised.
void esperaaceita(Programa &p, const char *oque);
