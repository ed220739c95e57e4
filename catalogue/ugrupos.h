#pragma once

#include "core/dataset.h"
#include "uauxiliar.h"

class QComboBox;
class QLabel;
class QPushButton;

// The product groups (table grupos): commission, minimum margin, the fiscal note's text, the
// group promotion, the production-ticket printer and the fiscal defaults the product form
// copies into a product of the group, which this form can also force onto every product of
// the group at once (a manager's or executive's authorisation first).
class Tfgrupos : public TfAuxiliar
{
    Q_OBJECT

public:
    explicit Tfgrupos(QWidget *parent = nullptr);
    ~Tfgrupos() override;

    void FormActivate() override;
    void binserirClick() override;
    void bsalvarClick() override;
    void bexcluirClick() override;
    void bvoltarClick() override;
    void navega(int movimento) override;
    void consulta() override;

    // The lookup of a fiscal code by its action ("CFOPDENTROESTADO", "CFOPFORAESTADO",
    // "CONSULTANCM", "CONSULTA_CEST"), from the button beside its edit.
    void consultafiscal(const QString &tag);
    bool tcfopExit(QLineEdit *cfop, QLabel *nome);
    void tcodigoncmExit();
    void tcodigocestExit();
    void balteraprodutosClick(); // the group's taxes onto its products
    void balterancmClick();      // the group's NCM and CEST onto its products

    // The group's photo: shown from the photo folder (fetched once from the image bucket),
    // loaded from a file into the bucket ("X"), deleted ("3").
    void buscafotos();
    void carregaimagem(QLabel *imagem, const QString &coluna);
    void Panel11Click() { carregaimagem(foto1, QStringLiteral("linkfoto1")); }
    void Panel9Click();

    QComboBox *csticms, *cstpis, *cstcofins, *cstipi;
    QLabel *nomecfopdentroestado, *nomecfopforaestado, *nomecodigoncm, *nomecest;
    QPushButton *balteraprodutos, *balterancm;
    QLabel *foto1;
    QPushButton *Panel11, *Panel9;
    QString stringlobal; // the photo being handled

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void direitos(); // the buttons by the user's rights
    void posicionacombos();
    // What leaving one of the fiscal codes' edits checks.
    void saidecodigo(QLineEdit *e);
    // The authorisation and the question both mass updates ask; false stops them.
    bool autorizaalteracao();
    QString cnpj() const; // the current store's, under which its pictures are kept
    Dataset sqldiversos;
};

extern Tfgrupos *fgrupos;
