#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QTableWidget;
class TSpeedButton;

// "Transformação de Unidade": the units a product is sold in. The caller fills column 0 of
// `grade` (the base unit, then the conversion unit). The highlighted unit (tunidade) follows
// the selection and the arrows; a character key in the grid (Enter among them) or the button
// confirms it into UnidadeDeConversaoEscolhida, which the caller takes as the sale unit. Esc
// leaves without a choice (the field stays empty).
class Tfcapunidadepdv : public QDialog
{
    Q_OBJECT

public:
    explicit Tfcapunidadepdv(QWidget *parent = nullptr);
    ~Tfcapunidadepdv() override;

    QString tunidade;
    QString UnidadeDeConversaoEscolhida;
    QString controle_achou;

    QLabel *titulo;
    QTableWidget *grade;
    QFrame *pnl_salva;
    TSpeedButton *bconfirma;

    void confirma();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    bool m_saindo = false;
};

// The unit dialog while one exists, else null.
extern Tfcapunidadepdv *fcapunidadepdv;
