#pragma once

#include <QDialog>
#include <QString>

class QEvent;
class QLabel;
class TEvNumEdit;
class TSpeedButton;

// Picks a pre-sale (a quote or order ticket of the back office: fecorca with its items in
// orcamento) by its number and leaves its rows open in geral->sqlorcamentopdv, the header
// joined with each item, for the sale screen to load once the dialog is gone. It writes
// nothing: the sale screen claims the pre-sale on the server itself.
//
// A number is refused, with the query closed and the number asked again, when it names no
// pre-sale ("Não encontrei ítens com este número"), a pre-sale without items ("Este orçamento
// precisa ser finalizado no retaguarda"), another store's pre-sale while PARAM2.PARAM180 is on
// ("Você não tem permissão pra carregar orçamento de outra loja") or a pre-sale a till has
// already loaded ("Este orçamento já está carregado para finalização neste ou em outro
// caixa."). A server that does not answer: "Erro ao pesquisar: " and its words.
//
// The query runs where the sale screen's start pointed it: the server of pdv.ini, or the main
// database of a till on a networked database. F2 opens the lookup of the pre-sales beside
// the dialog (the last PARAM.ndiascarregar days, or, with PARAM2.PARAM148, the items of the
// main database); the number chosen there comes back into the field when the dialog is
// active again, and Enter loads it.
//
// Keys: Enter loads as it comes up in the number, when it went down there too and did not end
// a code the number refused (one that went down elsewhere answered a message, and the number
// it finds is nobody's choice), as does leaving the number for another field; F2 the lookup;
// Esc leaves without a pre-sale. A new dialog each time: it frees itself.
class Tfcorca : public QDialog
{
    Q_OBJECT

public:
    explicit Tfcorca(QWidget *parent = nullptr);
    ~Tfcorca() override;

    // "CONSULTA_FECORCA" while the lookup is open.
    QString movimentacao;

    TEvNumEdit *tnumero;
    TSpeedButton *btconfirma;
    TSpeedButton *bpesquisar_registros;
    TSpeedButton *bsai;

    void btconfirmaClick();
    void bpesquisar_registrosClick();
    void bsaiClick();

    void done(int resultado) override;
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    // A refusal: the query closed (but after "Não encontrei"), the number emptied or 0.
    void recusa(const QString &aviso, bool fecha, bool zero = false);
    void FormActivate();
    bool m_carregando = false;
    // An Enter went down in the number, and the number took it: only such an Enter loads as
    // it comes up.
    bool m_enterdesceu = false;
};

// The pre-sale dialog while one is open, else null.
extern Tfcorca *fcorca;
