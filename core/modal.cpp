#include "modal.h"

#include "uaguarde.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>

namespace {
RespostaModal resposta;
constexpr const char *mostrado = "balcoraMostrado";
} // namespace

bool foimostrado(const QDialog &form)
{
    return form.property(mostrado).toBool();
}

int mostramodal(QDialog &form)
{
    // a form shown modally waits for the operator: no wait window stays over it
    AguardesForaDoCaminho fora;
    form.setProperty(mostrado, true);
    if (resposta) {
        const int r = resposta(form);
        form.setResult(r);
        return r;
    }
    QPointer<QWidget> anterior = QApplication::activeWindow();
    const int r = form.exec();
    // On a display without a window manager nobody gives the focus back when a window goes
    // away: the window the operator came from would stay on screen deaf to the keys, or under
    // a window that takes them. (The X server drops the focus after exec() returns, so asking
    // who has it now tells nothing.) The operator goes on in the window that was active
    // before this one when the modal window under it lets that one take keys (a list open
    // beside a screen is a window of that screen); else in that modal window; else in the one
    // that was active, when another window had just gone.
    QWidget *modal = QApplication::activeModalWidget();
    const auto livre = [modal](const QWidget *w) {
        for (; modal && w; w = w->parentWidget())
            if (w == modal) return true;
        return !modal;
    };
    QWidget *volta = modal;
    if (anterior && anterior != &form && anterior->isVisible() && livre(anterior)) volta = anterior;
    if (volta && volta != &form && volta->isVisible() &&
        !volta->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus))
        volta->activateWindow();
    return r;
}

void definerespostamodal(RespostaModal r)
{
    resposta = std::move(r);
}

QString escolhearquivo(QWidget *pai,
                       const QString &titulo,
                       const QString &filtro,
                       bool salvar,
                       const QString &nome,
                       const QString &pasta)
{
    // "Name|*.ext|Name|*.ext" becomes "Name (*.ext)" each
    QStringList filtros;
    const QStringList partes = filtro.split(u'|');
    for (int i = 0; i + 1 < partes.size(); i += 2)
        filtros << partes[i] + " (" + QString(partes[i + 1]).replace(u';', u' ') + ")";
    QFileDialog d(pai, titulo);
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setAcceptMode(salvar ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(salvar ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!filtros.isEmpty()) d.setNameFilters(filtros);
    if (!pasta.isEmpty()) d.setDirectory(pasta);
    if (!nome.isEmpty()) d.selectFile(nome);
    if (mostramodal(d) != QDialog::Accepted) return {};
    const QStringList escolhidos = d.selectedFiles();
    return escolhidos.isEmpty() ? QString() : escolhidos.first();
}
