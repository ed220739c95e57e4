#pragma once

#include <QDialog>
#include <QImage>

class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QWidget;
class TEvNumEdit;
class TSpeedButton;

// The store registration at the till ("Dados da sua empresa"): the current store's row of
// lojas, its identity read-only, and what the till may change (city code, number, state,
// country, tax regime, the NFC-e settings, the receipt's header lines, the logo, the
// certificate settings once a manager unlocks them, where the fiscal XML is kept). Saving
// refuses a series another computer of the store uses, and writes the series to this
// station's row of the server's station table. "Status do serviço" asks the authority's
// status service with the settings saved. The certificate store of the desktop is the
// installation's certificate folder (c:\duvela\certificado\), whose files open with the
// password typed on the certificate tab. The logo is kept in the row as a BMP picture; the
// file the NFC-e prints (c:\duvela\logo<CNPJ>.bmp) is made from it and goes whenever it
// changes.
class Tfloja : public QDialog
{
    Q_OBJECT

public:
    explicit Tfloja(QWidget *parent = nullptr);
    ~Tfloja() override;

    bool carregou = false;

    QLabel *painel;
    QTabWidget *abas;
    QWidget *pnl_certificado;
    QComboBox *crt;
    QLabel *tfoto;
    TSpeedButton *bsalva, *bstatus, *baltera, *bconfigpadrao, *bsai;
    TSpeedButton *Button1, *bapaga;              // "Carrega Logotipo", "Apaga Logotipo"
    TSpeedButton *buscarcertificado, *pesquisar; // the .pfx file; a certificate of the folder
    // bound to lojas by their names
    TEvNumEdit *tcodigo, *tnseriemod65, *tNFETIPOAMBIENTE;
    QLineEdit *tnome, *tfantasia, *tcodcidade, *tcidade, *tendereco, *tbairro, *tnumero,
        *tcodigopais, *tcomplemento, *tcnpj, *tinscricao, *TCEP, *tinscricaomun, *tinscricaosub,
        *tfone, *tfax, *tcrt, *tNfcenumerotoken, *tNfcecodigotoken, *tultimanotamod65, *tprocon,
        *tinformacoes1, *tinformacoes2, *tinformacoes3, *tinformacoes4, *tlocalcertificado,
        *tsenhacertificado, *tNSERIECERTIFICADO, *tnfepastaremota;
    QComboBox *TUF, *tversaolayout, *Tinformarresponsaveltecnico, *tdescontadesoneracaodototal,
        *tSSLib, *tssltype, *TCryptLib, *THttpLib, *TXmlSignLib;

    void FormActivate();
    void bsalvaClick();
    void bstatusClick();
    void balteraClick();
    void bconfigpadraoClick();
    void crtChange();
    void Button1Click();
    void bapagaClick();
    void buscarcertificadoClick();
    void pesquisarClick();
    void bsaiClick() { close(); }
    void ObtemFoto(const QString &campo, QImage &imagem);

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
};

extern Tfloja *floja;
