#pragma once

#include <QDialog>
#include <QString>

// The stock transfer between stores. Opened by the product registration with `vemprodutos`
// 1 to spread a new product's initial stock over the stores: the product comes in its
// public fields. Until the transfer itself is built it shows nothing and closes.
class Tftrans : public QDialog
{
    Q_OBJECT

public:
    explicit Tftrans(QWidget *parent = nullptr);
    ~Tftrans() override;

    int vemprodutos = 0;
    // The product being registered.
    QString codigo, descricao, marca, unidade, referencia;

protected:
    void showEvent(QShowEvent *e) override;
};

// The transfer form while it exists, else null.
extern Tftrans *ftrans;
