#include "evnumedit.h"

#include "entrada.h"
#include "mensagens.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QValidator>
#include <algorithm>

namespace {

// What may stand in the field while it is typed: an optional minus, digits with the dots of
// a shown value, one comma and at most the field's decimals after it.
class ValidadorNumero : public QValidator
{
public:
    explicit ValidadorNumero(const TEvNumEdit *edit)
        : QValidator(nullptr)
        , m_edit(edit)
    {}

    State validate(QString &texto, int &) const override
    {
        int virgulas = 0, decimais = 0;
        for (int i = 0; i < texto.size(); ++i) {
            const QChar c = texto[i];
            if (c == '-') {
                if (i != 0 || !m_edit->permiteNegativo()) return Invalid;
            } else if (c == ',') {
                if (++virgulas > 1 || m_edit->decimais() == 0) return Invalid;
            } else if (c == '.') {
                if (virgulas) return Invalid;
            } else if (c.isDigit()) {
                if (virgulas && ++decimais > m_edit->decimais()) return Invalid;
            } else {
                return Invalid;
            }
        }
        return Acceptable;
    }

private:
    const TEvNumEdit *m_edit;
};

// The most digits before the comma: the columns behind these fields keep 11 (a figure past it
// would be lost on saving), so a digit beyond is refused as it is typed, and told.
constexpr int maximointeiros = 11;

void recusagrande()
{
    aviso(QStringLiteral("Valor muito grande para este campo: no máximo %1 dígitos antes da "
                         "vírgula")
              .arg(maximointeiros));
}

// The digits of a typed figure before its comma, leading zeros aside.
int digitosinteiros(const QString &texto)
{
    int n = 0;
    for (QChar c :
         QStringView(texto).left(texto.indexOf(',') < 0 ? texto.size() : texto.indexOf(','))) {
        if (!c.isDigit()) continue;
        if (n == 0 && c == '0') continue;
        ++n;
    }
    return n;
}

} // namespace

TEvNumEdit::TEvNumEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *validador = new ValidadorNumero(this);
    validador->setParent(this);
    setValidator(validador);
    setText(Money().format(m_decimais));
    connect(this, &QLineEdit::textChanged, this, [this] {
        m_transbordou = false;
        m_continua = false;
        // Once the long value is gone, the field bounds what is typed as it was made to.
        if (m_tamanho >= 0 && text().size() <= m_tamanho) {
            setMaxLength(m_tamanho);
            m_tamanho = -1;
        }
        emit valueChanged(value());
    });
}

void TEvNumEdit::setDecimais(int decimais)
{
    const Money atual = value();
    m_decimais = std::clamp(decimais, 0, 4);
    if (text().isEmpty()) return;
    setValue(atual);
}

void TEvNumEdit::setMilhares(bool milhares)
{
    m_milhares = milhares;
    formata();
}

void TEvNumEdit::setCodigo(int digitos)
{
    setDecimais(0);
    setMilhares(false);
    m_tamanho = -1;
    setMaxLength(digitos);
}

Money TEvNumEdit::value() const
{
    // The dots only group thousands (the decimal point was typed as a comma), so they are
    // dropped before reading: "1.2345" half-way through an edit reads 12345.
    QString t = text();
    t.remove('.');
    if (t.isEmpty() || t == "-") return {};
    return Money::fromText(t).rounded(m_decimais);
}

void TEvNumEdit::setValue(Money valor)
{
    m_inicio.clear();
    if (!m_negativo && valor < Money()) valor = -valor;
    const QString texto = valor.rounded(m_decimais).format(m_decimais, m_milhares);
    // A field's length bounds what the operator types; the dots it adds to a value in shape
    // would push the last digits past it ("1234567,89" in ten characters is "1.234.567,89"),
    // and a value is never cut to fit.
    if (texto.size() > maxLength()) {
        if (m_tamanho < 0) m_tamanho = maxLength();
        setMaxLength(int(texto.size()));
    }
    setText(texto);
    // A value the program puts into the field the operator is in is typed over, as the value
    // a field shows when it takes the focus.
    if (hasFocus()) selectAll();
}

void TEvNumEdit::limpa()
{
    m_inicio.clear();
    clear();
}

QString TEvNumEdit::valorSql() const
{
    const Money v = value();
    return v.isZero() ? QStringLiteral("0") : v.toSql();
}

void TEvNumEdit::formata()
{
    if (text().isEmpty()) return;
    // Put in shape, the text is still what was typed, digits left out included.
    const bool transbordou = m_transbordou;
    setValue(value());
    m_transbordou = transbordou;
}

void TEvNumEdit::keyPressEvent(QKeyEvent *e)
{
    const QString t = e->text();
    // What the field held before a key that begins no code: before a scanned code's first key.
    const bool rajada = tecladerajada();
    if (!rajada) m_antesdocodigo = text();
    // The keypad's decimal key gives a dot or a comma by keyboard layout; both mean the
    // decimal comma here, and a second one moves the caret past the comma already typed.
    if ((t == "." || t == ",") && !(e->modifiers() & Qt::ControlModifier)) {
        if (m_decimais == 0) return;
        if (hasSelectedText()) del();
        // Over a start the program gave ("0," for the grams of a weight), the digits typed
        // since were the whole part: "0,750" typed in full is 0,750, not 0,0750.
        if (!m_inicio.isEmpty() && m_inicio.endsWith(',') && text().startsWith(m_inicio) &&
            cursorPosition() == text().size()) {
            const QString inteiros = text().mid(m_inicio.size());
            m_inicio.clear();
            if (!inteiros.isEmpty()) {
                setText(inteiros + ',');
                end(false);
                return;
            }
        }
        const int virgula = text().indexOf(',');
        if (virgula < 0) {
            insert(QStringLiteral(","));
        } else {
            setCursorPosition(virgula + 1);
        }
        return;
    }
    if (t == "-" && m_negativo) {
        // The minus changes the sign wherever the caret is.
        const int pos = cursorPosition();
        if (text().startsWith('-')) {
            setText(text().mid(1));
            setCursorPosition(std::max(0, pos - 1));
        } else {
            setText("-" + text());
            setCursorPosition(pos + 1);
        }
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // A code scanned into the field, more digits than it holds, ending with its own Enter:
        // no value anybody typed. The field shows again what it held before it and says why.
        if (rajada && m_transbordou) {
            setText(m_antesdocodigo);
            selectAll();
            e->accept();
            aviso(QStringLiteral("Valor não aceito: chegaram mais dígitos do que o campo comporta "
                                 "(um código de barras lido nele?). Digite novamente"));
            return;
        }
        formata();
    }
    // A character the field cannot take is told, not dropped in silence: "1e9" would
    // otherwise stand as 19 and "-5" as 5.
    if (e->matches(QKeySequence::Paste)) {
        QString colado = QGuiApplication::clipboard()->text().trimmed();
        QString junto = text();
        junto.replace(selectionStart() < 0 ? cursorPosition() : selectionStart(),
                      selectedText().size(), colado);
        int pos = 0;
        if (!colado.isEmpty() && validator()->validate(junto, pos) == QValidator::Invalid) {
            recusa(colado);
            return;
        }
        if (digitosinteiros(junto) > maximointeiros) {
            recusagrande();
            return;
        }
    } else if (!t.isEmpty() && t[0].isPrint() && !t[0].isSpace() &&
               !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QString junto = text();
        junto.replace(selectionStart() < 0 ? cursorPosition() : selectionStart(),
                      selectedText().size(), t);
        int pos = 0;
        const bool digito = std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
        if (!digito && validator()->validate(junto, pos) == QValidator::Invalid) {
            recusa(t);
            return;
        }
        QString semponto = junto;
        semponto.remove('.');
        if (digito && digitosinteiros(semponto) > maximointeiros) {
            m_transbordou = true;
            // A scanner's code is not told digit by digit, under its own keys: it is refused
            // whole at its Enter.
            if (!rajada) recusagrande();
            return;
        }
        // A digit past the decimals or the length is left out, and remembered: a burst of
        // them is a code read into the field, which the form refuses as a value.
        if (digito && (validator()->validate(junto, pos) == QValidator::Invalid ||
                       junto.size() > maxLength())) {
            m_transbordou = true;
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

void TEvNumEdit::recusa(const QString &texto)
{
    aviso(texto.startsWith('-') && !m_negativo
              ? QStringLiteral("Este campo não aceita valores negativos")
              : QStringLiteral("Este campo aceita somente números"));
}

void TEvNumEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    if (m_continua) {
        deselect();
        end(false);
        return;
    }
    // A click would drop the selection made now; select once the click is through.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus() && !m_continua) selectAll();
    });
    selectAll();
}

void TEvNumEdit::continuade(const QString &texto)
{
    setText(texto);
    m_inicio = texto;
    deselect();
    end(false);
    m_continua = true;
}

void TEvNumEdit::focusOutEvent(QFocusEvent *e)
{
    formata();
    QLineEdit::focusOutEvent(e);
}
