#pragma once

#include <QCheckBox>

// The check box of the registration forms. Its column holds the text the settings form
// writes: "True" when checked, "False" when not; reading, any case of "TRUE" checks it.
class TEvCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit TEvCheckBox(QWidget *parent = nullptr);
    explicit TEvCheckBox(const QString &texto, QWidget *parent = nullptr);

    // "True" or "False": what goes into the column, unquoted.
    QString valorTexto() const;
    // Checks the box when the value, trimmed and upper-cased, is "TRUE" (or "1", the True a
    // MySQL database kept); any other value leaves it as it is, as loading a row does.
    void carregaValor(const QString &valor);
    // Checks the box exactly when the value reads "TRUE".
    void setValorTexto(const QString &valor);
};
