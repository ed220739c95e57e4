#pragma once

#include "catalogoparametros.h"

#include <QDialog>
#include <vector>

class Dataset;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

// The settings and rights of one user: that user's rows of PARAM, PARAM2 and PARAM3, edited
// in the very datasets the whole till reads them from (geral.clientparam...), so a saved
// change is seen at once; the report access of acessorel; the turnstile cards. The pages are
// built from the settings catalogue. The form frees itself on close.
class TfPARAM : public QDialog
{
    Q_OBJECT

public:
    explicit TfPARAM(QWidget *parent = nullptr);
    ~TfPARAM() override;

    // The next save enciphers the password typed.
    bool alterouSENHA = false;
    // The user whose rows the till ran on when the form showed: they are loaded again after a
    // save and on closing, so the session keeps its own settings and rights.
    QString codusuarioantigo;

    QTabWidget *paginas;
    QLineEdit *tcodigo;
    QLineEdit *tusuario;
    QLineEdit *tsenha;
    QLineEdit *tusuario2;
    QPushButton *binsere;
    QPushButton *bsalva;
    QPushButton *bclonar;
    QPushButton *bexclui;
    QPushButton *bsai;
    QPushButton *alterasenha;
    QPushButton *bpesquisar_registros;
    QLineEdit *tbuscaparametro;
    QPushButton *p0;
    QFrame *pnl_mensagem;
    QPlainTextEdit *mostraparametros;
    QTableWidget *graderelatorios;
    QTableWidget *gradecatraca;
    QComboBox *tcordoscampos;
    QLineEdit *Edit1;
    QPushButton *Button1; // reader test
    QPushButton *Button2; // drawer test
    QPushButton *Button3; // delivery numbering
    QPushButton *SpeedButton8;
    QPushButton *SpeedButton9;
    QPushButton *SpeedButton10; // keyboard display test
    QPushButton *bconfsat;
    QPushButton *bcolor1;
    QPushButton *bcolor2;
    QPushButton *bcolor3;

    // The control of a column (the n-th when it has two), null when the catalogue has none.
    QWidget *controle(const QString &tabela, const QString &coluna, int n = 0) const;
    // The check box with that caption, null when none.
    QCheckBox *marca(const QString &legenda) const;

    void binsereClick();
    // True when the rows were written.
    bool bsalvaClick();
    void bexcluiClick();
    void alterasenhaClick();
    void pesquisaregistros();
    void p0Click();
    void graderelatoriosDblClick(int linha);
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void verificacomanda(QLineEdit *campo);
    void SpeedButton10Click();
    void impressoras(QComboBox *lista);
    void bconfsatClick();

protected:
    void showEvent(QShowEvent *e) override;
    void changeEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    struct Vinculo
    {
        const ItemParametro *item;
        QWidget *controle;
    };

    void montapaginas();
    QWidget *criacontrole(const ItemParametro &item, QWidget *pai);
    Dataset &dados(const QString &tabela) const;
    // The controls show the rows of the datasets.
    void mostra();
    void mostracampo(const Vinculo &v);
    // The colour list on the shown user's cordoscampos.
    void mostracor();
    // The search result's panel centred on that part of the form.
    void centramensagem(const QRect &area);
    // A control changed by the operator: its value into its dataset.
    void alterou(const Vinculo &v);
    void regra(const Vinculo &v, bool ligou);
    void mostranumerosrelatorio();
    void ativacao();
    void carregausuario(const QString &codigo);
    void editatodos();
    void listarelatorios();
    void listacatraca();
    // A cell of the turnstile grid edited: the value into its row.
    void catracaalterada(int linha, int coluna);
    void restaurasessao();

    std::vector<Vinculo> m_vinculos;
    bool m_mostrando = false;
    bool m_fechando = false;
};

// The form while it exists, else null.
extern TfPARAM *fPARAM;
