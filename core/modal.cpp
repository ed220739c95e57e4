#include "modal.h"

#include <QFileDialog>

namespace {
RespostaModal resposta;
}

int mostramodal(QDialog &form)
{
    if (resposta) {
        const int r = resposta(form);
        form.setResult(r);
        return r;
    }
    return form.exec();
}

void definerespostamodal(RespostaModal r)
{
    resposta = std::move(r);
}

QString escolhearquivo(
    QWidget *pai, const QString &titulo, const QString &filtro, bool salvar, const QString &nome)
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
    if (!nome.isEmpty()) d.selectFile(nome);
    if (mostramodal(d) != QDialog::Accepted) return {};
    const QStringList escolhidos = d.selectedFiles();
    return escolhidos.isEmpty() ? QString() : escolhidos.first();
}
