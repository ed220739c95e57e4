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
#include <algorithm>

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
// one. A key or a paste replaces the selection, or goes in at the cursor, as the field showed
// them before the change: what it keeps of the text is what lies outside them, and what comes in
// is cut where the field reaches its typed length, as the limit of a Windows edit box cuts a
// paste; a key that can add nothing is refused whole. Any other change (a deletion, a drop) is
// seen as what it kept of the text before, at its start and at its end, and what came between.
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
        connect(campo, &QLineEdit::textChanged, this, [this] {
            m_anterior = m_campo->text();
            lembraselecao();
        });
        // the line edit tells its selection and cursor only after the validator has judged
        // the change they belong to: they stay as they were before it
        connect(campo, &QLineEdit::selectionChanged, this, [this] { lembraselecao(); });
        connect(campo, &QLineEdit::cursorPositionChanged, this, [this] { lembraselecao(); });
        lembraselecao();
    }

    State validate(QString &texto, int &posicao) const override
    {
        if (!m_campo->isUndoAvailable() || texto.size() <= m_digitados) return Acceptable;
        qsizetype inicio = 0;
        qsizetype fim = 0;
        const qsizetype antes = m_anterior.size();
        const qsizetype selinicio = std::clamp<qsizetype>(m_selinicio, 0, antes);
        const qsizetype selfim = std::clamp<qsizetype>(m_selfim, selinicio, antes);
        if (texto.size() >= antes - (selfim - selinicio) &&
            QStringView(texto).left(selinicio) == QStringView(m_anterior).left(selinicio) &&
            QStringView(texto).right(antes - selfim) == QStringView(m_anterior).mid(selfim)) {
            inicio = selinicio;
            fim = antes - selfim;
        } else {
            const qsizetype comum = std::min(texto.size(), antes);
            while (inicio < comum && texto[inicio] == m_anterior[inicio])
                ++inicio;
            while (fim < comum - inicio &&
                   texto[texto.size() - 1 - fim] == m_anterior[antes - 1 - fim])
                ++fim;
        }
        const qsizetype entrou = texto.size() - inicio - fim;
        const qsizetype cabe = std::max<qsizetype>(0, m_digitados - inicio - fim);
        if (entrou <= cabe) return Acceptable;
        if (cabe == 0) return Invalid;
        texto = texto.left(inicio + cabe) + texto.right(fim);
        posicao = int(inicio + cabe);
        return Acceptable;
    }

private:
    void lembraselecao()
    {
        if (m_campo->hasSelectedText()) {
            m_selinicio = m_campo->selectionStart();
            m_selfim = m_selinicio + m_campo->selectedText().size();
        } else {
            m_selinicio = m_selfim = m_campo->cursorPosition();
        }
    }

    QLineEdit *m_campo;
    QString m_anterior;
    int m_digitados;
    qsizetype m_selinicio = 0;
    qsizetype m_selfim = 0;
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
