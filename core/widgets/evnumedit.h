#pragma once

#include "money.h"

#include <QLineEdit>

// The numeric edit of the till's forms: a value held as Money and shown in the Brazilian form
// with a fixed number of decimals ("1.234,56"). Typing works the way an operator at a till
// expects: on entering the field the whole value is selected, so the first digit typed
// replaces it; the keypad's decimal key and the dot both give the decimal comma; at most
// `decimais` digits are taken after it; the text is put back in shape on Enter and on
// leaving the field. A letter, a sign or a minus the field cannot take is refused with a
// message, never dropped in silence.
class TEvNumEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TEvNumEdit(QWidget *parent = nullptr);

    int decimais() const { return m_decimais; }
    // 0 to 4; the value is rounded to the new number of decimals.
    void setDecimais(int decimais);

    // A code is shown without the thousands dots ("12345"), so that a field of n digits
    // takes n characters however it was filled.
    bool milhares() const { return m_milhares; }
    void setMilhares(bool milhares);
    // The field holds a code (customer, product, account...) or a number that is not an
    // amount, of at most `digitos` digits: no decimals, no thousands dots.
    void setCodigo(int digitos);

    // Negative values are refused unless allowed (quantities and prices never are).
    bool permiteNegativo() const { return m_negativo; }
    void setPermiteNegativo(bool permite) { m_negativo = permite; }

    // The value of the text as it stands (also while it is being typed); zero when empty.
    Money value() const;
    void setValue(Money valor);
    bool isZero() const { return value().isZero(); }
    // The whole part of the value, cut toward zero: a code or a count typed in the field.
    int inteiro() const { return int(value().raw() / Money::Scale); }

    // Empties the field: the value reads zero and the text is blank, as the registration
    // routines clear it.
    void limpa();

    // The field shows `texto` with the caret after it, and what the operator types goes on
    // from there ("0," for the grams of a weight), also when it takes the focus afterwards:
    // until the text changes, it is not selected whole. A comma typed after digits that
    // followed such a start makes them the whole part ("0," then "0,750" typed is 0,750).
    void continuade(const QString &texto);

    // A digit was typed that the field had no room for (past its decimals, its digits before
    // the comma or its length) since its text last changed: what it shows is not what was
    // typed, as when a scanner reads a code into it. The form that takes the value asks; a
    // scanner's code that reaches the field's own Enter so is refused there, with a message,
    // and the field shows again what it held before the code.
    bool transbordou() const { return m_transbordou; }

    // The value as it goes into SQL text: "0" for zero, else the number with a point
    // ("12.5"), without quotes.
    QString valorSql() const;

signals:
    void valueChanged(Money valor);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void formata();
    bool aceita(const QString &texto) const;
    // Tells the operator why what was typed or pasted did not go in.
    void recusa(const QString &texto);

    int m_decimais = 2;
    bool m_negativo = false;
    bool m_milhares = true;
    // The field's own length while a longer value the program put in is shown; -1 otherwise.
    int m_tamanho = -1;
    bool m_transbordou = false;
    bool m_continua = false;
    // The start continuade() gave, until a value is put in or a comma typed over it.
    QString m_inicio;
    // The text before the last key that began no scanner's code.
    QString m_antesdocodigo;
};

// The numeric edit of a form's detail list (bound to a dataset of its own): the registration
// routines neither save nor load it as a column of the form's row; they only clear, disable
// and enable it.
class TEvDBNumEdit : public TEvNumEdit
{
    Q_OBJECT

public:
    using TEvNumEdit::TEvNumEdit;
};
