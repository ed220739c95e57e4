#pragma once

#include <QLineEdit>

// An edit for codes kept with leading zeros ("000123"): digits only, at most `digitos` of
// them, and filled with zeros on the left when the operator leaves the field or presses
// Enter. An empty field stays empty (no code is not code 0).
class TEvZeroEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TEvZeroEdit(QWidget *parent = nullptr);

    int digitos() const { return m_digitos; }
    void setDigitos(int digitos);

    // The number typed; 0 when empty.
    qint64 valor() const;
    // Shows the number with its leading zeros.
    void setValor(qint64 valor);

    void limpa() { clear(); }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void completa();

    int m_digitos = 6;
};
