#pragma once

#include <QDate>
#include <QLineEdit>

// The date edit: dd/mm/yyyy typed over a mask, digits only. A field without a date reads
// "00/00/0000", the text the registration routines take for "no date" (null column).
class TEvDateEdit : public QLineEdit
{
    Q_OBJECT

public:
    // The text of a field without a date.
    static inline const QString semData = QStringLiteral("00/00/0000");

    explicit TEvDateEdit(QWidget *parent = nullptr);

    // The date typed; invalid when the text is not a date (or is "00/00/0000").
    QDate date() const;
    // An invalid date shows "00/00/0000".
    void setDate(const QDate &data);
    bool temData() const { return date().isValid(); }

    // The date text trimmed, "00/00/0000" when the text is not a date.
    QString textoData() const;

    // Empties the field to "00/00/0000".
    void limpa();

signals:
    void dateChanged(const QDate &data);

protected:
    void focusInEvent(QFocusEvent *e) override;
};

// The date edit of the data-aware forms. The registration routines neither save nor load it
// (its form binds it to a dataset itself); they only clear, disable and enable it.
class TEvDBDateEdit : public TEvDateEdit
{
    Q_OBJECT

public:
    using TEvDateEdit::TEvDateEdit;
};
