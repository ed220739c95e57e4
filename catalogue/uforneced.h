#pragma once

#include "core/dataset.h"
#include "uauxiliar.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The suppliers (table forneced): name and address, documents, phones and e-mails, the sales
// representatives, notes and the utility-bill data the SPED files ask of a supplier of water,
// power, gas or telephone. The address can be fetched by CNPJ or postal code; a CNPJ is held
// by one supplier only; a supplier any stock entry names stays.
class Tforneced : public TfAuxiliar
{
    Q_OBJECT

public:
    explicit Tforneced(QWidget *parent = nullptr);
    ~Tforneced() override;

    bool veioxml = false;

    void FormActivate() override;
    void binserirClick() override;
    void bsalvarClick() override;
    void bexcluirClick() override;
    void bvoltarClick() override;
    void navega(int movimento) override;
    void consulta() override;

    void tcnpjExit();
    void tcpfExit();
    void TCEPExit();
    void bcepClick();       // the postal-code lookup
    void bcodcidadeClick(); // the city lookup
    void tcodcidadeExit();
    void bcnpjClick(); // the company lookup by CNPJ
    void produtostChange();
    // As the product form opens it, every field off: only Insert and Back until a supplier is
    // begun or loaded.
    void somenteinclusao();

    QTabWidget *pagina;
    QComboBox *produtost;
    QLineEdit *cep, *codcidade; // what the company lookup fills besides the visible edits
    QPushButton *bcnpj, *bcep, *bcodcidade;
    TSpeedButton *bpesquisar_registros; // the search (F2)

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    // True when another supplier holds the CNPJ typed; the operator is told which.
    bool cnpjrepetido(Dataset &consulta);
    Dataset sqlfor;
};

extern Tforneced *forneced;
