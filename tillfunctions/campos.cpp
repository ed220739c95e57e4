#include "campos.h"

#include "core/dialogos.h"
#include "core/widgets/evnumedit.h"
#include "core/widgets/speedbutton.h"

#include <QBoxLayout>
#include <QDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>

QLineEdit *campotexto(QWidget *pai, const QString &nome, int tamanho)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setMaxLength(tamanho);
    return e;
}

TEvNumEdit *camponumero(QWidget *pai, const QString &nome, int decimais)
{
    auto *e = new TEvNumEdit(pai);
    e->setObjectName(nome);
    e->setDecimais(decimais);
    return e;
}

TEvNumEdit *campocodigo(QWidget *pai, const QString &nome, int digitos)
{
    TEvNumEdit *e = camponumero(pai, nome, 0);
    e->setCodigo(digitos);
    return e;
}

void maiusculas(QLineEdit *campo)
{
    QObject::connect(campo, &QLineEdit::textEdited, campo, [campo](const QString &t) {
        const QString m = t.toUpper();
        if (m == t) return;
        const int cursor = campo->cursorPosition();
        campo->setText(m);
        campo->setCursorPosition(cursor);
    });
}

namespace {

// The line edit asks its validator about a text the till sets too, without undoing it; what
// the till set comes without an undo history (setText clears it), what was typed or pasted with
// one. A change is seen as what it kept of the text before, at its start and at its end, and
// what came in between: what came in is cut where the field reaches its typed length, as the
// limit of a Windows edit box cuts a paste, and a key that can add nothing is refused whole.
class LimiteDigitado : public QValidator
{
public:
    LimiteDigitado(QLineEdit *campo, int digitados)
        : QValidator(campo)
        , m_campo(campo)
        , m_anterior(campo->text())
        , m_digitados(digitados)
    {
        // the field's own text, not the signal's: a handler of the edit may have changed it
        // again before the signal of the edit itself arrives
        connect(campo, &QLineEdit::textChanged, this, [this] { m_anterior = m_campo->text(); });
    }

    State validate(QString &texto, int &posicao) const override
    {
        if (!m_campo->isUndoAvailable() || texto.size() <= m_digitados) return Acceptable;
        const qsizetype comum = std::min(texto.size(), m_anterior.size());
        qsizetype inicio = 0;
        while (inicio < comum && texto[inicio] == m_anterior[inicio])
            ++inicio;
        qsizetype fim = 0;
        while (fim < comum - inicio &&
               texto[texto.size() - 1 - fim] == m_anterior[m_anterior.size() - 1 - fim])
            ++fim;
        const qsizetype entrou = texto.size() - inicio - fim;
        const qsizetype cabe = std::max<qsizetype>(0, m_digitados - inicio - fim);
        if (entrou <= cabe) return Acceptable;
        if (cabe == 0) return Invalid;
        texto = texto.left(inicio + cabe) + texto.right(fim);
        posicao = int(inicio + cabe);
        return Acceptable;
    }

private:
    QLineEdit *m_campo;
    QString m_anterior;
    int m_digitados;
};

} // namespace

void limitadigitacao(QLineEdit *campo, int digitados)
{
    campo->setValidator(new LimiteDigitado(campo, digitados));
}

bool escfecha(QWidget &form, QKeyEvent *e)
{
    if (e->key() != Qt::Key_Escape || e->isAutoRepeat()) return false;
    form.close();
    return true;
}

QGridLayout *molduraeditor(QDialog &form, const QString &titulo)
{
    form.setAttribute(Qt::WA_DeleteOnClose);
    auto *raiz = new QVBoxLayout(&form);
    raiz->setContentsMargins(0, 0, 0, 8);
    raiz->addWidget(barratitulo(&form, titulo));
    auto *g = new QGridLayout;
    g->setContentsMargins(16, 8, 16, 8);
    raiz->addLayout(g);
    return g;
}

void botoeseditor(QDialog &form, TSpeedButton *&bsalva, TSpeedButton *&bsai)
{
    auto *botoes = new QHBoxLayout;
    botoes->setContentsMargins(16, 0, 16, 0);
    botoes->addWidget(painelbotao(&form, visual::verde, bsalva, QStringLiteral("&Salvar")));
    botoes->addWidget(painelbotao(&form, visual::cinza, bsai, QStringLiteral("Voltar")));
    static_cast<QVBoxLayout *>(form.layout())->addLayout(botoes);
}
