#include "sonda.h"

#include "core/calendario.h"
#include "core/entrada.h"
#include "core/formularioinicial.h"
#include "core/parametros.h"
#include "core/pausa.h"
#include "core/ugeral.h"
#include "fiscal/nfce/formularioemissao.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScreen>
#include <QTableWidget>
#include <QTextStream>

namespace {

QString nome(const QObject *o)
{
    if (!o) return QStringLiteral("-");
    return o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className())
                                     : o->objectName();
}

QString linha(QString texto)
{
    return texto.replace(u'\n', u' ').replace(u'\r', u' ');
}

// A button's caption as it is drawn: a single "&" marks the letter of its key and is not shown.
QString semmnemonico(const QString &texto)
{
    QString saida;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i] == u'&' && i + 1 < texto.size()) ++i;
        saida += texto[i];
    }
    return saida;
}

QByteArray estado()
{
    QString saida;
    QTextStream s(&saida);
    if (const QScreen *tela = QGuiApplication::primaryScreen())
        s << "tela " << tela->size().width() << ' ' << tela->size().height() << '\n';
    s << "ativa " << nome(QApplication::activeWindow()) << '\n';
    s << "modal " << nome(QApplication::activeModalWidget()) << '\n';
    const QWidget *foco = QApplication::focusWidget();
    s << "foco " << nome(foco) << ' ' << nome(foco ? foco->window() : nullptr) << '\n';
    // whose settings and rights the session runs on
    const EstadoTeclas teclas = estadoteclas();
    s << "teclas " << teclas.recebidas << ' ' << teclas.esperando << '\n';
    s << "entrada " << nome(janeladasteclas()) << '\n';
    if (geral) s << "sessao " << parametro(geral->clientparam, QStringLiteral("USUARIO")) << '\n';
    // the emission forms with nothing under way (what the keys start has been done)
    for (QWidget *janela : QApplication::topLevelWidgets())
        if (const auto *f = qobject_cast<const FormularioEmissao *>(janela);
            f && f->isVisible() && f->ocioso())
            s << "ocioso " << nome(f) << '\n';
    for (QWidget *janela : QApplication::topLevelWidgets()) {
        if (!janela->isVisible()) continue;
        const QRect r = janela->frameGeometry();
        s << "janela " << nome(janela) << ' ' << r.x() << ' ' << r.y() << ' ' << r.width() << ' '
          << r.height() << '\n';
        for (QWidget *w : janela->findChildren<QWidget *>()) {
            if (!w->isVisible()) continue;
            QString texto;
            if (auto *l = qobject_cast<QLabel *>(w))
                texto = l->text();
            else if (auto *e = qobject_cast<QLineEdit *>(w))
                texto = e->echoMode() == QLineEdit::Normal ? e->text() : QString();
            else if (auto *b = qobject_cast<QAbstractButton *>(w))
                texto = b->text();
            else if (auto *c = qobject_cast<QComboBox *>(w); c && !c->isEditable())
                texto = c->currentText();
            // the filled rows of a grid, its cells apart by one space
            if (auto *g = qobject_cast<QTableWidget *>(w)) {
                for (int i = 0; i < g->rowCount(); ++i) {
                    QStringList celulas;
                    bool preenchida = false;
                    for (int j = 0; j < g->columnCount(); ++j) {
                        const QTableWidgetItem *item = g->item(i, j);
                        celulas << (item ? item->text() : QString());
                        preenchida = preenchida || !celulas.last().trimmed().isEmpty();
                    }
                    if (preenchida)
                        s << "grade " << nome(janela) << ' ' << nome(w) << ' '
                          << linha(celulas.join(u' ')) << '\n';
                }
            }
            if (!texto.isEmpty())
                s << "texto " << nome(janela) << ' ' << nome(w) << ' ' << linha(texto) << '\n';
            // How wide a button's caption is drawn against the button: a caption wider than
            // its button shows cut.
            if (auto *b = qobject_cast<QAbstractButton *>(w); b && !texto.isEmpty())
                s << "legenda " << nome(janela) << ' '
                  << QFontMetrics(b->font()).horizontalAdvance(semmnemonico(texto)) << ' '
                  << w->width() << ' ' << linha(texto) << '\n';
            // Where a button is on the screen, for the few that only the mouse reaches.
            if (qobject_cast<QAbstractButton *>(w) && !texto.isEmpty() && w->isEnabled()) {
                const QPoint p = w->mapToGlobal(QPoint(0, 0));
                s << "botao " << nome(janela) << ' ' << p.x() << ' ' << p.y() << ' ' << w->width()
                  << ' ' << w->height() << ' ' << linha(texto) << '\n';
            }
        }
    }
    s << '\n';
    s.flush();
    return saida.toUtf8();
}

} // namespace

void iniciasonda()
{
    const QString endereco = qEnvironmentVariable("BALCORA_SONDA");
    if (endereco.isEmpty()) return;
    // The day the test that drives the till began on (testsupport/diasdoteste.h): the till's
    // calendar stays on it, so that a test that sells across midnight sells one day.
    const QDate dia = QDate::fromString(qEnvironmentVariable("BALCORA_DIA_TESTE"), Qt::ISODate);
    if (dia.isValid()) fixadiadocalendario(dia);
    auto *servidor = new QLocalServer(qApp);
    QLocalServer::removeServer(endereco);
    if (!servidor->listen(endereco)) return;
    QObject::connect(servidor, &QLocalServer::newConnection, servidor, [servidor] {
        while (QLocalSocket *s = servidor->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QLocalSocket::readyRead, s, [s] {
                while (s->canReadLine()) {
                    const QByteArray pedido = s->readLine().trimmed();
                    // "duvelsat" puts the start-up form in the SAT edition, which nothing in
                    // the till sets: the tests of that edition say so before the login
                    if (pedido == "duvelsat" && fbalcora) fbalcora->duvelsat = true;
                    // "relogio N" runs the till's clock N times faster, so that a test sees
                    // the waits on peers end without waiting them out
                    if (pedido.startsWith("relogio "))
                        defineaceleracao(pedido.mid(8).trimmed().toInt());
                    s->write(estado());
                }
            });
        }
    });
}
