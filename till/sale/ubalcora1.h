#pragma once

#include <QDialog>
#include <QString>

class QLabel;

// The sale screen: one instance for each sale, created and shown modally by the start-up
// form's sale loop and freed when it closes. Leaving it (Esc, confirmed) sets the start-up
// form's fechartudopdv, which ends the loop.
class Tfbalcora1 : public QDialog
{
    Q_OBJECT

public:
    explicit Tfbalcora1(QWidget *parent = nullptr);
    ~Tfbalcora1() override;

    // Set by the start-up form before showing.
    bool abrevendedortecla = false;
    QString corpadrao;

    // The open sale's buyer; the start-up form's synchronisation gives an offline customer
    // its server code here.
    QString codigocliente;
    QString nomecliente;
    QString cpfgeral;

    QString acompanha;
    bool fechando = false;
    QString permiteabrirgaveta = QStringLiteral("NAO");

    QLabel *titulo;
    QLabel *mensagem;
    QLabel *rodape;

    // Esc: leaves selling after the operator confirms.
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    // What every opening clears of the card and payment work tables: only the card
    // operations still awaiting their cancellation survive a new sale screen.
    void abertura();
};

// The sale screen while one exists, else null.
extern Tfbalcora1 *fbalcora1;
