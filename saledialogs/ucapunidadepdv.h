#pragma once

#include <QDialog>

class QLabel;
class QTableWidget;

// "Transformação de Unidade": the units a product is sold in. The caller fills column 0 of
// `grade` (the base unit, then the conversion unit); Enter confirms the unit of the current
// line into UnidadeDeConversaoEscolhida, which the caller takes as the sale unit. Esc leaves
// without a choice (the field stays empty).
class Tfcapunidadepdv : public QDialog
{
    Q_OBJECT

public:
    explicit Tfcapunidadepdv(QWidget *parent = nullptr);
    ~Tfcapunidadepdv() override;

    QString UnidadeDeConversaoEscolhida;

    QLabel *titulo;
    QTableWidget *grade;

    void confirma();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;
};

// The unit dialog while one exists, else null.
extern Tfcapunidadepdv *fcapunidadepdv;
