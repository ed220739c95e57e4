#pragma once

#include "emissaosat.h"
#include "extratosat.h"
#include "formularioemissao.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// "CF-e SAT": the CF-e of one recorded sale through the SAT device of the set-up form
// (created hidden when missing): sent in up to three attempts, recorded, its extract printed;
// or, with fazercancelamento, the cancellation of the sale's CF-e. A CF-e the device issued for
// the sale in a session the till did not see answered (a lost answer, a crash) is asked for and
// recorded when the form opens again, never sent twice; a journal the device cannot answer for
// goes only on a manager's word. Keys: 1 sends (or cancels), 2 the full
// extract, 3 the summary, 4 leaves. Closing leaves the sale to the traffic program as every
// emission form does.
class Tfpdvsat : public FormularioEmissao
{
    Q_OBJECT

public:
    explicit Tfpdvsat(QWidget *parent = nullptr);
    ~Tfpdvsat() override;

    int qualpdv = 0;
    QLabel *mstatus;
    QPlainTextEdit *mLog, *mVendaEnviar, *mRecebido, *mRede, *mCancelamentoEnviar;
    QLineEdit *edChaveCancelamento; // the key of the CF-e to cancel

    void bgerarClick() override;
    void bimprimeClick() override;
    void bimprime1Click() override;
    // Copies the set-up form's printer settings into the extract's printer.
    void PrepararImpressao();
    extratosat::Impressora impressoraextrato;
    // The XML into c:\duvela\<name>-temp.xml and the viewer.
    void LoadXML(const QByteArray &xml, QPlainTextEdit *visor);

    // the receipt printer's time-out for the extract being printed (ms; 0: the printer's own)
    int tempolimiteimpressora = 0;
    // the extract last printed, as the receipt printer got it (empty for a page)
    QByteArray ultimoextrato;

protected:
    void showEvent(QShowEvent *e) override;

private:
    EmissaoSAT &emissao();
    void mostra();
    void imprime(bool completo);
    void imprimeextrato(extratosat::Tipo tipo, const sat::CancelamentoCFe *canc = nullptr);
    void estadoimpressao();
    void liberasessoes(EmissaoSAT &e);
    std::unique_ptr<EmissaoSAT> m_emissao;
    bool m_mostrado = false;
};

// The SAT form while one exists, else null.
extern Tfpdvsat *fpdvsat;
