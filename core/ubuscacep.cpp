/*
 * Looks a postal code up through a web service and leaves the first address found in the tcep_
 * fields of geral. buscacep makes the form without showing it, fills in the code and clicks the
 * button itself; the click asks the service through a copy of the client while esperapar waits,
 * and mostraresultado logs the answer and fills the fields. Apart from interrompida, those fields
 * are how the outcome gets back: still empty after the click, they mean that nothing was found,
 * the wait ran out or the call failed.
 */
#include "ubuscacep.h"

#include "dialogos.h"
#include "erros.h"
#include "esperapar.h"
#include "inifile.h"
#include "layout.h"
#include "mensagens.h"
#include "rotinas.h"
#include "ugeral.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QString configuracao = QStringLiteral("c:\\duvela\\config.ini");

void limpacampos()
{
    if (!geral) return;
    for (QString *c :
         {&geral->tcep_cep, &geral->tcep_logradouro, &geral->tcep_complemento, &geral->tcep_bairro,
          &geral->tcep_cidade, &geral->tcep_codcidade, &geral->tcep_uf})
        c->clear();
}

} // namespace

Tfbuscacep::Tfbuscacep(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fbuscacep"));
    setWindowTitle(QStringLiteral("Busca CEP"));
    auto *raiz = new QVBoxLayout(this);
    auto *campos = new QFormLayout;
    edCEP = new QLineEdit(this);
    cbxWS = new QComboBox(this);
    edChaveBuscarCEP = new QLineEdit(this);
    edURL = new QLineEdit(this);
    campos->addRow(QStringLiteral("CEP"), edCEP);
    campos->addRow(QStringLiteral("Serviço"), cbxWS);
    campos->addRow(QStringLiteral("Chave"), edChaveBuscarCEP);
    campos->addRow(QStringLiteral("Endereço"), edURL);
    raiz->addLayout(campos);
    bBuscarCEP = new QPushButton(QStringLiteral("Buscar CEP"), this);
    raiz->addWidget(bBuscarCEP);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    raiz->addWidget(Memo1, 1);
    resize(520, 440);
    connect(bBuscarCEP, &QPushButton::clicked, this, &Tfbuscacep::bBuscarCEPClick);

    // Cleared here as well as at the click, because buscacep may return for lack of a URL before
    // any search runs.
    limpacampos();
    cbxWS->addItems(ClienteCep::servicos());
    const IniFile ini(configuracao);
    // The list is filled first because the position is an index into it: on an empty list, or past
    // its end, the selection becomes -1, and the click would hand that to servico.
    cbxWS->setCurrentIndex(ini.readInteger("GERAL", "Modelo", 0));
    edChaveBuscarCEP->setText(ini.readString("GERAL", "ChaveAcesso"));
    edURL->setText(ini.readString("GERAL", "URL"));
    arredondacantos(*bBuscarCEP, 6);
}

void Tfbuscacep::bBuscarCEPClick()
{
    ACBrCEP1.servico = cbxWS->currentIndex();
    ACBrCEP1.chave = edChaveBuscarCEP->text();
    ACBrCEP1.endereco = edURL->text();
    // A failed search must not leave the previous address behind.
    limpacampos();
    Memo1->appendPlainText(QStringLiteral("Efetuando consulta HTTP em:"));
    Memo1->appendPlainText(ACBrCEP1.urlconsulta(edCEP->text()));
    Memo1->appendPlainText(QString());
    // The service is asked beside the screen, which keeps painting and counting the seconds;
    // the call has a client of its own, since a silent service is left behind.
    auto cliente = std::make_shared<ClienteCep>(ACBrCEP1);
    // Shared and captured by value: after a timeout or Esc the call may still finish, and it then
    // writes into memory it co-owns rather than into a function that has returned.
    auto enderecos = std::make_shared<std::vector<EnderecoCep>>();
    const QString cep = edCEP->text();
    EsperaPar espera;
    espera.texto = QStringLiteral("Consultando o CEP");
    espera.limitems = 35000;
    // This form is not on screen, so the wait is given the window the operator is using.
    espera.janela = QApplication::activeWindow();
    // nothing rests on a lookup: the operator leaves it at once, as the form's own Esc would
    espera.desiste = [] { return true; };
    interrompida = false;
    try {
        const FimEspera fim =
            esperapar(espera, [cliente, enderecos, cep](const std::atomic<bool> &) {
                *enderecos = cliente->buscarPorCep(cep);
            });
        // Only this outcome sets interrompida, which lets buscacep return false without a warning
        // on top of the operator's own choice.
        if (fim == FimEspera::Desistiu) {
            interrompida = true;
            Memo1->appendPlainText(QStringLiteral("Consulta do CEP interrompida pelo operador"));
            return;
        }
        // The call may still be using cliente here, so neither it nor enderecos is read.
        if (fim != FimEspera::Pronta) {
            Memo1->appendPlainText(QStringLiteral("O serviço de CEP não respondeu a tempo"));
            return;
        }
        // mostraresultado takes the raw answer from ACBrCEP1, so the finished client has to be
        // copied back first.
        ACBrCEP1 = *cliente;
        mostraresultado(*enderecos);
    } catch (const std::exception &e) {
        // The error goes to the log and no further; buscacep then finds the fields empty and gives
        // its not-found warning.
        ACBrCEP1 = *cliente;
        Memo1->appendPlainText(textoerro(e));
    }
}

void Tfbuscacep::mostraresultado(const std::vector<EnderecoCep> &enderecos)
{
    if (enderecos.empty())
        Memo1->appendPlainText(QStringLiteral("Nenhum Endereço encontrado"));
    else
        Memo1->appendPlainText(QString::number(enderecos.size()) + " Endereço(s) encontrado(s)");
    for (const EnderecoCep &e : enderecos) {
        Memo1->appendPlainText("CEP: " + e.cep);
        // The trim drops the joining space when a part is empty: "" and "Centro" give "Centro",
        // not " Centro".
        Memo1->appendPlainText("Logradouro: " + (e.tipoLogradouro + " " + e.logradouro).trimmed());
        Memo1->appendPlainText("Complemento: " + e.complemento);
        Memo1->appendPlainText("Bairro: " + e.bairro);
        Memo1->appendPlainText("Municipio: " + e.municipio + " - IBGE: " + e.ibgeMunicipio);
        Memo1->appendPlainText("UF: " + e.uf + " - IBGE: " + e.ibgeUf);
        Memo1->appendPlainText(QString(20, '-'));
    }
    Memo1->appendPlainText(QString());
    Memo1->appendPlainText(QStringLiteral("Resposta HTTP:"));
    Memo1->appendPlainText(QString::fromUtf8(ACBrCEP1.ultimaResposta()));
    limpacampos();
    // Every address is logged above, but only the first goes to geral.
    if (enderecos.empty() || !geral) return;
    const EnderecoCep &e = enderecos.front();
    geral->tcep_cep = e.cep.trimmed();
    geral->tcep_logradouro = tiraacentos((e.tipoLogradouro + " " + e.logradouro).trimmed());
    geral->tcep_complemento = tiraacentos(e.complemento.trimmed());
    geral->tcep_bairro = tiraacentos(e.bairro.trimmed());
    geral->tcep_cidade = tiraacentos(e.municipio.trimmed());
    geral->tcep_uf = e.uf;
    geral->tcep_codcidade = e.ibgeMunicipio.trimmed();
}

bool buscacep(const QString &cep)
{
    // Separators count, so "12345-678" is searched as typed.
    if (cep.size() < 8) {
        QString resposta;
        pergunta(QStringLiteral("CEP"), QStringLiteral("Complete o CEP com 8 dígitos"), 2,
                 resposta);
        return false;
    }
    try {
        Tfbuscacep form;
        if (form.edURL->text().trimmed().isEmpty()) {
            aviso("Consulta de CEP não configurada: informe o endereço do serviço (URL) na seção "
                  "GERAL de config.ini");
            return false;
        }
        form.edCEP->setText(cep);
        // click() runs bBuscarCEPClick directly on this thread and returns once the wait has
        // ended, so interrompida and the fields are settled by the next line.
        form.bBuscarCEP->click();
        if (form.interrompida) return false;
    } catch (...) {
        aviso("Erro ao tentar exibir o formulário de Consulta de cep!");
    }
    // Street and city are joined so that either is enough: a code covering a whole town has a city
    // and no street, "" + "Itu", and still counts as found.
    if (!geral || (geral->tcep_logradouro + geral->tcep_cidade).isEmpty()) {
        aviso("Não achei nenhum registro com esse CEP");
        return false;
    }
    return true;
}
