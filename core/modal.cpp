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
    // away: the window the operator came from would stay on screen deaf to the keys. (The X
    // server drops the focus after exec() returns, so asking who has it now tells nothing.)
    // The modal window under this one is where the operator goes on; the one that was active
    // before it may be none, when another window had just gone.
    QWidget *volta = QApplication::activeModalWidget();
    if (!volta) volta = anterior;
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
