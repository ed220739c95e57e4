// F5 of the start-up form: the checks before selling and the sale loop.
#include "configuracao.h"
#include "core/dialogos.h"
#include "core/dispositivos.h"
#include "core/entrada.h"
#include "core/erros.h"
#include "core/flags.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sistema.h"
#include "core/sqltext.h"
#include "core/u_valida.h"
#include "core/uaguarde.h"
#include "core/ugeral.h"
#include "core/widgets/evfocuscolor.h"
#include "core/widgets/speedbutton.h"
#include "payments/cartoescancelados.h"
#include "payments/dpos.h"
#include "payments/tefdiscado.h"
#include "payments/uprocessatef.h"
#include "payments/utef.h"
#include "payments/uuntefd.h"
#include "platform/disco/arquivointeiro.h"
#include "saledialogs/vendainterrompida.h"
#include "ubalcora.h"
#include "ubalcora1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTextStream>
#include <memory>

namespace {

QString titulonfce(bool sat, const QString &nfce)
{
    return sat ? QStringLiteral("Frente de caixa SAT - CFe") : nfce;
}

// Puts the local copy of the last answer back into the manager's answer file, line by line,
// so that the clean-up can undo the transaction it belongs to.
void restauraresposta(int gerenciador)
{
    escolhegerenciador(gerenciador);
    pastagerenciador();
    if (!existe(QStringLiteral("\\duvela\\intpos.tmp"))) return;
    const QString resposta = caminho(pastagerenciadortef + "RESP\\IntPos.001");
    QFile origem(caminho(QStringLiteral("\\duvela\\Intpos.tmp")));
    if (!origem.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    QByteArray bytes;
    QTextStream entrada(&origem);
    while (!entrada.atEnd())
        bytes += entrada.readLine().toUtf8() + "\r\n";
    // without it the answer stays unsettled at the manager: the operator hears why
    if (const ResultadoArquivo r = gravaarquivo(resposta, bytes); !r)
        aviso("A última transação TEF não pôde ser desfeita: " + r.erro);
}

// The recorded sale the till is still open over (vendagravadaemaberto), whose cards and PIX are
// that sale's payment: nothing before its screen gives them back, and the screen's opening
// finishes its close first. -1 when it cannot be told (told): a sale whose payment cannot be
// told apart is neither given back nor sold over.
int vendagravadaaberta()
{
    try {
        return vendagravadaemaberto();
    } catch (const std::exception &e) {
        erro("Não foi possível verificar a venda em aberto: " + textoerro(e));
        return -1;
    }
}

} // namespace

void Tfbalcora::babreClick()
{
    if (!babre->isEnabled() || !geral) {
        erro(QStringLiteral(
            "Você ainda não logou no sistema! Digite o usuário e a senha e tecle Entrar"));
        return;
    }
    // The keys typed from here on belong to the seller's dialog and the sale screens, however
    // long they take to show: none is left to this form while they come and go.
    RetemTeclas retem(this);
    if (geral->conexaofrentecaixaemrede) geral->sqlorcamentopdv.setConexao(&geral->conexao);
    if (parametroligado(geral->clientparam, QStringLiteral("param63"))) {
        geral->consultaparam63.clear();
        for (int i = 0; i < 5; ++i)
            geral->consultaparam63 << QString();
    }
    if (!verifica()) return;
    verificatefdiscado();
    if (!verificapagamentospendentes()) return;
    trazparafrente(this);
    janelamomentanea();
    titulo->setText(titulonfce(duvelsat, QStringLiteral("Frente de caixa NFC-e")));
    if (parametroligado(geral->clientparam2, QStringLiteral("PARAM170")) && !fundodecaixa()) return;
    Tfvalida validacao;
    validacao.acao = QStringLiteral("iniciar venda");
    mostramodal(validacao);
    if (!validacao.validou()) return;
    codvendedor = validacao.tvendedor;
    codoperador = validacao.tvendedor;
    nomevendedor = validacao.tnomevendedor;
    corpadrao =
        parametro(geral->clientparam3, QStringLiteral("cordofrentedecaixa")).trimmed().toUpper();
    if (corpadrao.isEmpty()) corpadrao = QStringLiteral("PADRAO");
    ciclodevenda();
    if (m_encerrando) return;
    trazparafrente(this);
    janelamomentanea();
    fechartudopdv = 0;
    titulo->setText(titulonfce(duvelsat, QStringLiteral("Frente de Caixa NFC-e")));
    show();
    if (usuario->isEnabled() && usuario->isVisible()) usuario->setFocus();
}

bool Tfbalcora::verificapagamentospendentes()
{
    if (!geral) return true;
    if (const int gravada = vendagravadaaberta(); gravada != 0) return gravada > 0;
    if (bool lida = true; !verificatefdedicadomarcado(&lida)) {
        if (lida)
            erro(QStringLiteral("Existe transação do TEF dedicado que não foi cancelada: as vendas "
                                "só podem começar depois do cancelamento"));
        return false;
    }
    if (!verificapix()) return false;
    // A charge the terminal's service cannot undo now keeps its row, told, and selling goes on:
    // the next start and the cash closing try it again. One that could not even be read would
    // be dropped unseen by the next sale screen's opening: selling waits for the table.
    bool lida = true;
    verificatefpendente(true, &lida);
    return lida;
}

bool Tfbalcora::vendaabertaverificada()
{
    if (!geral) return true;
    try {
        QString fechou;
        leflag(QStringLiteral("fechoupdv"), fechou);
        return fechou.trimmed() != QLatin1String("NAO") || verificapagamentospendentes();
    } catch (const std::exception &e) {
        // Unread, the sale may be open with money on it: no screen is opened over it.
        erro("Não foi possível verificar a venda em aberto: " + textoerro(e));
        return false;
    }
}

void Tfbalcora::ciclodevenda()
{
    bool primeira = true;
    while (!fechartudopdv && !m_encerrando) {
        // A screen that went with its sale still open (as after an error) left whatever a peer
        // took for it: the next screen's opening drops every payment line and card row, so what
        // was checked before selling is checked again before it, and a check that does not pass
        // stops selling here, as at the start.
        if (!primeira && !vendaabertaverificada()) return;
        primeira = false;
        try {
            // A new screen for every sale
            auto tela = std::make_unique<Tfbalcora1>();
            if (geral->clientparam2.active() && !geral->clientparam2.isEmpty() &&
                parametroligado(geral->clientparam2, QStringLiteral("PARAM94")) &&
                parametroligado(geral->clientparam2, QStringLiteral("PARAM94_1")))
                tela->abrevendedortecla = true;
            tela->corpadrao = corpadrao;
            mostramodal(*tela);
        } catch (const std::exception &) {
            erro(QStringLiteral("Erro ao tentar exibir o formulário !!"));
        }
        mostracursor(true);
        TEVFOCUS->setCor(QApplication::palette().color(QPalette::ToolTipBase));
    }
}

bool Tfbalcora::verifica()
{
    // Refused where the column is there already.
    (void)gravabanco(QStringLiteral("alter table PARAM2 add portausbecf VARCHAR(20)"));
    if (!verificaloja()) {
        if (!lojanaolida) fechaprograma();
        return false;
    }
    fechatabelas();
    painel->show();
    if (geral->clientparam.active() && !geral->clientparam.isEmpty() &&
        parametroligado(geral->clientparam, QStringLiteral("PARAM27")))
        gerenciadorestef();
    trazparafrente(this);
    janelamomentanea();
    reimpressao = false;
    return true;
}

void Tfbalcora::gerenciadorestef()
{
    auto espera =
        std::make_unique<JanelaAguarde>(QStringLiteral("Ativando Gerenciador padrão do TEF"));
    tefoculto(false, this);
    trazparafrente(this);
    janelamomentanea();
    const auto ativa = [&](int gerenciador, const QString &legenda, bool cancela) {
        escolhegerenciador(gerenciador);
        titulo->setText(legenda);
        pastagerenciador();
        if (!gerenciadorpresente()) return;
        const bool ativo = ativagerenciadorinsistente(legenda, true, [&](bool mostra) {
            if (mostra)
                espera->mostra();
            else
                espera->esconde();
        });
        if (ativo && cancela) cancelaultimatransacao();
        if (ativo) desfazpedidotef();
    };
    if (existe(QStringLiteral("\\tef_dial"))) {
        pastagerenciador();
        apagarespostacancelada();
        ativa(0, QStringLiteral("Verificando TEF"), true);
    }
    if (existe(QStringLiteral("\\tef_disc"))) {
        pastagerenciador();
        apagarespostacancelada();
        ativa(1, QStringLiteral("Verificando TEF"), true);
    }
    // The settings screen stores this one as "True", and only that form selects it.
    if (parametro(geral->clientparam, QStringLiteral("PARAM67")).trimmed() ==
        QLatin1String("True")) {
        tefoculto(false, this);
        pastagerenciador();
        ativa(2, QStringLiteral("Verificando TEF Hipercard"), false);
    }
    titulo->setText(QStringLiteral("balcora de Caixa PDV"));

    const int pendente = gerenciadorpendente();
    if (pendente == 0 || pendente == 5) restauraresposta(0);
    if (pendente == 1) restauraresposta(1);
    if (pendente == 2 || pendente == 5) restauraresposta(2);

    for (int gerenciador : {0, 1}) {
        escolhegerenciador(gerenciador);
        pastagerenciador();
        apagaarquivostef();
        limpatef();
    }
    escolhegerenciador(2);
    QFile::remove(caminho(QStringLiteral("\\duvela\\intpos.tmp")));
}

void Tfbalcora::verificatefdiscado()
{
    if (!geral || !geral->clientparam.active() || geral->clientparam.isEmpty() ||
        !parametroligado(geral->clientparam, QStringLiteral("PARAM27")))
        return;
    // A recorded sale's confirmed cards are its payment; unread, they are not taken for none
    // of it. Either way they wait for the next start.
    try {
        if (vendagravadaemaberto() != 0) return;
    } catch (const std::exception &) {
        return;
    }
    Dataset pendentes(&geral->conexao);
    try {
        pendentes.open("select * from tef where tipodotef=" + quoted(QStringLiteral("TEFDISCADO")) +
                       " and coalesce(cancela," + quoted({}) +
                       ")=" + quoted(QStringLiteral("SIM")));
    } catch (const std::exception &) {
        return;
    }
    for (pendentes.first(); !pendentes.eof(); pendentes.next()) {
        const QString rede = pendentes.fieldByName("nomedarede").asString().trimmed();
        const QString valor = pendentes.fieldByName("valor").asMoney().toString();
        const QString nsu = pendentes.fieldByName("nsu").asString().trimmed();
        const cartoescancelados::Cartao cancelado{QStringLiteral("TEFDISCADO"), nsu,
                                                  pendentes.fieldByName("data").asDate(),
                                                  pendentes.fieldByName("valor").asMoney()};
        // One cancelled already whose row stayed: the manager would refuse it as gone. A
        // register that cannot be read leaves the card for the next start.
        try {
            if (cartoescancelados::anotado(cancelado)) {
                (void)apagacartaocancelado(cancelado);
                continue;
            }
        } catch (const std::exception &e) {
            erro(textoerro(e));
            return;
        }
        for (int tentativa = 1; tentativa <= 2; ++tentativa) {
            tefoculto(false, this);
            trazparafrente(this);
            janelamomentanea();
            avisodialogo("Vou cancelar a transação " + rede + "\r" + "no valor de: " + valor +
                         "\r" + "Tentativa: " + QString::number(tentativa));
            const QString gerenciador =
                pendentes.fieldByName("gerenciadortef").asString().trimmed();
            if (gerenciador == QLatin1String("TEFDISCADO"))
                escolhegerenciador(0);
            else if (gerenciador == QLatin1String("TECBAN"))
                escolhegerenciador(1);
            else if (gerenciador == QLatin1String("HIPERCARD"))
                escolhegerenciador(2);
            QString centavos = valor;
            centavos.remove(',').remove('.');
            const QString hora =
                sonumeros(pendentes.fieldByName("hora").asString().trimmed().left(5)) + "00";
            const QString data = sonumeros(datadmy(pendentes.fieldByName("data").asDate()));
            if (ftef->cancelatransacao(centavos, rede, nsu, data, hora) == 0) {
                gravacomprovantetef();
                (void)apagacartaocancelado(cancelado);
                break;
            }
            cancelaultimatransacao();
        }
    }
}

void Tfbalcora::verificatefdedicado()
{
    QString pasta = QStringLiteral("C:\\DPOS3x25");
    if (!existe(pasta)) pasta = QStringLiteral("C:\\DPOS8");
    if (!existe(pasta)) return;
    bool carregou = false;
    {
        JanelaAguarde espera(QStringLiteral("Verificando Servidor"));
        carregou = carregadpos();
    }
    if (carregou && existe(QStringLiteral("\\duvela\\nftefd.tmp"))) {
        if (finalizatransacaodpos() != semrespostadpos)
            QFile::remove(caminho(QStringLiteral("c:\\duvela\\nftefd.tmp")));
        // the sale the marker names is taken back by the next screen: a flag left "SIM" would
        // open that screen empty over it
        if (!gravaflagfechamento(QStringLiteral("NAO")))
            gravalog("Venda do TEF dedicado não reaberta nos flags: " + ultimafalhagravacao());
    }
}

bool Tfbalcora::verificatefdedicadomarcado(bool *lida)
{
    if (lida) *lida = true;
    Dataset marcados(&geral->conexao);
    try {
        marcados.open("select * from tef where tipodotef=" + quoted(QStringLiteral("DESTAXA")) +
                      " and coalesce(cancela," + quoted({}) + ")=" + quoted(QStringLiteral("SIM")));
    } catch (const std::exception &e) {
        // Unread, they are not none: the next sale screen would delete what it did not see.
        if (lida) *lida = false;
        erro("Não foi possível verificar as transações do TEF dedicado: " + textoerro(e));
        return false;
    }
    const QString marcador = QStringLiteral("c:\\duvela\\nftefd.tmp");
    if (marcados.isEmpty() && !existe(marcador)) return true;
    if (!carregadpos()) {
        if (marcados.isEmpty()) return true;
        erro(QStringLiteral("Módulo TEF dedicado não foi carregado"));
        return false;
    }
    // A set the till stopped in is ended first: what it had not confirmed is undone.
    // A set the driver could not end (a call of it still held) stays marked for the next try.
    if (existe(marcador) && finalizatransacaodpos() != semrespostadpos)
        QFile::remove(caminho(marcador));
    descarregadpos();
    for (marcados.first(); !marcados.eof(); marcados.next()) {
        const QString cartao = marcados.fieldByName("tipocartao").asString().trimmed();
        const QString valor = marcados.fieldByName("valor").asMoney().toString();
        const QString nsu = marcados.fieldByName("nsu").asString().trimmed();
        const cartoescancelados::Cartao cancelado{QStringLiteral("DESTAXA"), nsu,
                                                  marcados.fieldByName("data").asDate(),
                                                  marcados.fieldByName("valor").asMoney()};
        // One cancelled already whose row stayed: the driver would refuse it as gone, and
        // selling would wait for it at every start.
        try {
            if (cartoescancelados::anotado(cancelado)) {
                (void)apagacartaocancelado(cancelado);
                continue;
            }
        } catch (const std::exception &e) {
            erro(textoerro(e));
            if (lida) *lida = false;
            return false;
        }
        for (int tentativa = 1;; ++tentativa) {
            trazparafrente(this);
            janelamomentanea();
            avisodialogo("Vou cancelar a transação " + cartao + "\r" + "no valor de: " + valor +
                         "\r" + "Tentativa: " + QString::number(tentativa));
            const auto imprime = [](const QString &arquivo) {
                QStringList linhas;
                return imprimecomprovantededicado(arquivo, linhas, {});
            };
            if (cancelatransacaodpos(direita(nsu, 6), imprime) == CancelamentoDpos::Cancelada) {
                // Left, the next sale screen's opening drops it.
                (void)apagacartaocancelado(cancelado);
                break;
            }
            if (!confirma("A transação " + cartao + " no valor de: " + valor +
                              " não foi cancelada. Deseja tentar novamente? ",
                          310))
                return false;
        }
    }
    return true;
}

bool Tfbalcora::apagacartaocancelado(const cartoescancelados::Cartao &cartao)
{
    if (gravabanco("delete from tef where tipodotef=" + quoted(cartao.tipo) +
                   " and nsu=" + quoted(cartao.nsu))) {
        cartoescancelados::esquece(cartao);
        return true;
    }
    const QString falha = ultimafalhagravacao();
    gravalog("Transação " + cartao.nsu + " cancelada: " + falha);
    QString naoanotou;
    if (!cartoescancelados::anota(cartao, &naoanotou)) {
        erro("A transação " + cartao.nsu +
             " foi cancelada, mas nem o seu registro pôde ser apagado (" + falha +
             ") nem o cancelamento anotado (" + naoanotou +
             "): no próximo início ela será pedida de novo, e recusada. Chame o suporte.");
        return false;
    }
    erro("A transação " + cartao.nsu + " foi cancelada, mas o seu registro não pôde ser apagado: " +
         falha);
    return false;
}

bool Tfbalcora::fundodecaixa()
{
    bool lancado = false;
    try {
        // The user logged in, as the cash form writes him: the login field may show another
        // name by now.
        sqldiversos.open(
            "select coalesce(fundodecaixa,0) as fundodecaixa from fcaixa where operador=" +
            quoted(geral->usua) + " and data=" + quoted(databanco(geral->datahoje)) + " and " +
            "coalesce(fundodecaixa,0)>0");
        lancado = !sqldiversos.isEmpty();
    } catch (const std::exception &e) {
        erro("Erro ao consultar abertura de caixa \r" + nomeclasse(e) + " Erro: " + textoerro(e));
    }
    if (!lancado)
        erro(QStringLiteral("Para iniciar as vendas, Você precisa lançar um fundo de caixa"));
    return lancado;
}

// The momentary question window that closes itself at once: it takes the keyboard focus back
// to the till after another program had it.
void Tfbalcora::janelamomentanea()
{
    QString resposta;
    pergunta(QString(), QString(), 3, resposta, 1);
}
