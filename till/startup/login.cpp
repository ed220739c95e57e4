// The login of the start-up form: the till comes to life here.
#include "configuracao.h"
#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/filas.h"
#include "core/flags.h"
#include "core/gravacao.h"
#include "core/inifile.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/parametros.h"
#include "core/paths.h"
#include "core/pausa.h"
#include "core/sistema.h"
#include "core/sqltext.h"
#include "core/u_valida.h"
#include "core/uaguarde.h"
#include "core/ugeral.h"
#include "core/widgets/speedbutton.h"
#include "fiscal/nfce/arquivospendentes.h"
#include "payments/udmintegracao.h"
#include "saledialogs/vendainterrompida.h"
#include "schema/lista.h"
#include "schema/reparacao.h"
#include "schema/urepara.h"
#include "stock/troca.h"
#include "tillfunctions/ucaixa.h"
#include "ubalcora.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSysInfo>
#include <QTimer>

namespace {

const QString textobancocomproblema =
    QStringLiteral("Banco de dados está com problema\r1) Verifique se o banco corrompeu") +
    QChar(0x0082) +
    QStringLiteral("2) Se for o 1° acesso, reinicie o computador para registrar as DLLs\r3) Este "
                   "módulo precisa do firebird instaldo\rSe o erro persistir entre em contato "
                   "com o suporte");

// The companion programs of the suite, beside the till in the installation folder: the
// traffic program, which carries the queues to the server, and the fiscal-note transmitter.
// They are fetched from the suite's download bucket, whose address is configuration
// ("c:\duvela\servicos.ini", section SERVICOS, key urlinstaladores); without one nothing is
// downloaded.
struct Companheiro
{
    QString arquivo;  // where it lives
    QString processo; // the name it runs under
    QString objeto;   // its path in the bucket
};
const Companheiro trafego{QStringLiteral("c:\\duvela\\trafego"), QStringLiteral("trafego.exe"),
                          QStringLiteral("instaladores/trafego.exe")};
const Companheiro transmissor{QStringLiteral("c:\\duvela\\msincnfe"),
                              QStringLiteral("msincnfe.exe"),
                              QStringLiteral("instaladores/msincnfe.exe")};

bool baixa(const Companheiro &c)
{
    QString base = IniFile(QStringLiteral("c:\\duvela\\servicos.ini"))
                       .readString(QStringLiteral("SERVICOS"), QStringLiteral("urlinstaladores"))
                       .trimmed();
    if (base.isEmpty()) return false;
    if (!base.endsWith('/')) base += '/';
    if (!baixaarquivointernet(base + c.objeto, c.arquivo)) return false;
    QFile::setPermissions(caminho(c.arquivo), QFile::permissions(caminho(c.arquivo)) |
                                                  QFile::ExeOwner | QFile::ExeGroup |
                                                  QFile::ExeOther);
    return true;
}

// Starts the program on its own: it keeps running after the till ends.
bool inicia(const Companheiro &c, QString &falha)
{
    QProcess p;
    p.setProgram(caminho(c.arquivo));
    p.setWorkingDirectory(pastaduvela());
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    if (p.startDetached()) return true;
    falha = p.errorString();
    return false;
}

} // namespace

void Tfbalcora::bokClick()
{
    if (m_logando || m_encerrando || m_entradasuspensa) return;
    m_logando = true;
    struct Fim
    {
        bool &f;
        ~Fim() { f = false; }
    } fim{m_logando};

    if (!criamodulos()) return;
    // Another till on this database would share its one flags row: refused before anything
    // of this one touches it.
    if (!caixaunico()) return;
    try {
        if (!verificaloja()) {
            if (!lojanaolida) fechaprograma();
            return;
        }
    } catch (const std::exception &e) {
        erro("Erro ao verificar loja \r" + nomeclasse(e) +
             " error raised, with message : " + textoerro(e));
    }
    if (geral->clientlojas.active() && geral->clientlojas.recordCount() > 1)
        avisodialogo(QStringLiteral("O Frente de caixa não pode conter mais de uma loja "
                                    "cadastrada! Corrija e evite problemas."));
    rodalista(QStringLiteral("login-inicio"));
    if (!confereusuario()) return;
    painel->show();
    repara();
    logado = true;
    if (!verificadatasistema(geral->datahoje)) {
        fechaprograma();
        return;
    }
    geral->usua = usuario->text();
    geral->semtrafego = !existe(QStringLiteral("\\duvela\\pdv.ini"));
    conectaservidor();
    // a stopped exchange's cash row, in before the day's closing even if its form stays shut
    // (an exchange on the server is asked about only while the server answers)
    troca::acertamarcas(geral->pdv.conectado());
    // a cash row whose copy never reached the back office, or a settlement's entry the till
    // lacks, of whatever day
    acertacaixacomservidor();
    atualizabanco();
    ativateclado();
    babre->setEnabled(true);
    bfuntef->setEnabled(true);
    if (duvelsat) bcontigencia->setEnabled(false);
    rodalista(QStringLiteral("login-ecf"));
    numeromaquina();
    ativatrafego();
    if (!duvelsat) ativatransmissor();
    notascomerro();
    // an authorised note or a cancellation's event a full or unwritable disk did not take
    if (!duvelsat) gravaeavisaarquivospendentes();
    if (!duvelsat) gravanumerodeserienfce();
    if (!duvelsat) avisasemtesteinternet();
    if (parametroligadoexato(geral->clientparam2, QStringLiteral("PARAM162"))) pnl_desliga->show();
    tempoverificacao->setInterval(2000);
    tempoverificacao->start();
    tempopendplat->setInterval(30000);
    tempopendplat->start();
}

bool Tfbalcora::criamodulos()
{
    if (!geral) {
        try {
            criageral();
            geral->conexao.conecta();
        } catch (const std::exception &e) {
            delete aguarde.data();
            delete geral;
            geral = nullptr;
            // the cause beside the usual advice: a caixa.ini without a path, a file that is no
            // database, a server that did not answer
            const QString causa = textoerro(e).trimmed();
            erro(textobancocomproblema + (causa.isEmpty() ? QString() : "\r\rCausa: " + causa));
            fechaprograma();
            return false;
        }
    }
    ligaconsultas();
    if (duvelvorn) geral->duvelvorn = true;
    if (duvelsat) geral->duvelsat = true;
    try {
        criadmintegracao();
    } catch (const std::exception &) {
        // the web platforms then create it on first use
    }
    return true;
}

bool Tfbalcora::caixaunico()
{
    QString outro;
    try {
        outro = outrocaixanobanco(QSysInfo::machineHostName());
    } catch (const std::exception &e) {
        // a database that cannot be asked is told by what comes next
        gravalog("Não consegui verificar outro caixa no banco: " + textoerro(e));
        return true;
    }
    if (outro.isEmpty()) return true;
    erro("Este banco de dados já está em uso pelo caixa da estação " + outro +
         ". Um banco de dados atende um só caixa: feche o caixa daquela estação ou corrija o "
         "caixa.ini desta.");
    fechaprograma();
    return false;
}

void Tfbalcora::ligaconsultas()
{
    for (Dataset *d : {&sqldiversos, &sqllojas, &sqlsincronia})
        d->setConexao(&geral->conexao);
    sqlpdv.setConexao(&geral->pdv);
    sqlmaquinasservidor.setConexao(&geral->pdv);
    sqltrafego.setConexao(&geral->trafego);
}

bool Tfbalcora::confereusuario()
{
    const QString nome = usuario->text();
    // The rows of the last user who logged in stay until this one proves the password and
    // each of his rows is read.
    Dataset candidato(&geral->conexao);
    Dataset candidato2(&geral->conexao);
    Dataset candidato3(&geral->conexao);
    const auto recusa = [this](const QString &motivo) {
        barra->setText(motivo);
        babre->setEnabled(false);
        usuario->setFocus();
        return false;
    };
    // Settings that could not be read are no settings off: the login stops, told, and the
    // operator enters again.
    const auto naolidas = [&](const std::exception &e) {
        erro("Não foi possível ler as configurações do usuário: " + textoerro(e) +
             "\rTente entrar novamente.");
        return recusa(QString());
    };
    try {
        abreparametrosusuario(candidato, QStringLiteral("PARAM"), nome);
    } catch (const std::exception &e) {
        return naolidas(e);
    }
    if (!candidato.active() || candidato.isEmpty())
        return recusa(QStringLiteral("Usuário Inválido"));
    // Compared in capitals: the field types them and the settings form writes them, and a
    // password the back office or function 20's import brought in small letters is the same.
    const QString digitada = senha->text().trimmed().toUpper();
    const QString guardada = parametro(candidato, QStringLiteral("SENHA"));
    const auto confere = [&](const QString &texto) {
        return digitada == texto.trimmed().toUpper();
    };
    bool aceita = confere(guardada) || confere(decodificatexto(guardada));
    if (!aceita) {
        geral->criptografianovadeentrada = true;
        aceita = confere(decodificatexto(guardada));
    }
    if (!aceita) {
        auditarecusa(QStringLiteral("senha inválida"), "entrar no sistema como " + nome, {});
        if (++m_senhasrecusadas >= recusasporprompt) {
            suspendeentrada();
            return false;
        }
        return recusa(QStringLiteral("Senha inválida"));
    }
    m_senhasrecusadas = 0;
    try {
        abreparametrosusuario(candidato2, QStringLiteral("param2"), nome);
        abreparametrosusuario(candidato3, QStringLiteral("PARAM3"), nome);
    } catch (const std::exception &e) {
        return naolidas(e);
    }
    geral->clientparam.copiaDe(candidato);
    geral->clientparam2.copiaDe(candidato2);
    geral->clientparam3.copiaDe(candidato3);
    // The user's name as the settings rows carry it: their key when they are read again after
    // a repair, and whom the stored reports are shown to and deleted by.
    geral->usuario_plugado = nome;
    barra->clear();
    return true;
}

void Tfbalcora::suspendeentrada()
{
    m_senhasrecusadas = 0;
    m_entradasuspensa = true;
    senha->clear();
    senha->setEnabled(false);
    bok->setEnabled(false);
    babre->setEnabled(false);
    barra->setText("Senha recusada " + QString::number(recusasporprompt) + " vezes: aguarde " +
                   QString::number(suspensaoentradams / 1000) + " segundos para entrar de novo");
    usuario->setFocus();
    // On the till's clock, beside the screen: the form goes on painting and its other keys
    // answer meanwhile.
    QTimer::singleShot(intervalotill(suspensaoentradams), this, [this] {
        m_entradasuspensa = false;
        senha->setEnabled(true);
        bok->setEnabled(true);
        barra->clear();
    });
}

void Tfbalcora::pedeentrada(const QString &motivo)
{
    // As before the first login: the rows stay for the timers' settings, no action takes
    // their rights until a user proves his password again.
    logado = false;
    babre->setEnabled(false);
    bfuntef->setEnabled(false);
    painel->hide();
    senha->clear();
    barra->setText(motivo);
    usuario->setFocus();
}

void Tfbalcora::repara()
{
    if (!existe(QStringLiteral("\\duvela\\multilo.tmp"))) return;
    erro(QStringLiteral("Houve a instalação/atualização do sistema, por isso vou reparar dados!"));
    try {
        // Freed as it closes: the run is over by then, and the start-up form lives on.
        Tfrepara repara(this);
        frepara = &repara;
        repara.clicaso = true;
        mostramodal(repara);
    } catch (const std::exception &) {
        // the repair's own failures never stop the login
    }
}

void Tfbalcora::conectaservidor()
{
    geral->pdv.desconecta();
    QElapsedTimer relogio;
    relogio.start();
    try {
        geral->pdv.conecta();
        return;
    } catch (const std::exception &e) {
        // a server the till cannot work on is not out of reach: the operator is told what to set
        if (servidorrecusado(textoerro(e))) {
            erro(textoerro(e));
            return;
        }
    }
    // A server that refused at once gets a second try; one that let the whole limit pass
    // without answering has cost the operator enough.
    const bool esgotou = relogio.elapsed() >= qint64(prazosconexao().conexao) * 1000 - 500;
    if (esgotou) {
        erro(QStringLiteral("O Servidor está fora do ar! isso não o impede de trabalhar, mas "
                            "comunique esse problema com o responsável"));
        return;
    }
    try {
        geral->pdv.conecta();
    } catch (const std::exception &) {
        erro(QStringLiteral("O Servidor está fora do ar! isso não o impede de trabalhar, mas "
                            "comunique esse problema com o responsável"));
    }
}

void Tfbalcora::atualizabanco()
{
    // one reading of the catalogue for the login's lists: on a complete database they send
    // nothing
    schema::Reparacao r;
    listasdologin(r);
}

void Tfbalcora::numeromaquina()
{
    const QString serie = serialdisco().trimmed().left(20);
    try {
        sqldiversos.open("select coalesce(codigo,0) as codigo from maquinas where nserie=" +
                         quoted(serie));
        if (!sqldiversos.isEmpty())
            lmaquina->setText("N° Máquina " + sqldiversos.fieldByName("codigo").asString());
    } catch (const std::exception &) {
        // a station not yet registered shows no number
    }
}

void Tfbalcora::ativatrafego()
{
    if (!geral->semtrafego && !existe(trafego.arquivo)) {
        auto janela = std::make_unique<JanelaAguarde>(QStringLiteral("Baixando tráfego de dados"));
        const bool baixou = baixa(trafego);
        janela.reset();
        if (baixou) avisodialogo(QStringLiteral("Download do tráfego concluído!"));
    }
    if (existe(trafego.arquivo) && !processoexecutando(trafego.processo)) {
        QString falha;
        bool iniciou = false;
        executacomaguarde(QString(), QStringLiteral("Ativando o Tráfego"), -1,
                          [&] { iniciou = inicia(trafego, falha); });
        trazparafrente(this);
        if (!iniciou) erro("Erro ao abrir o tráfego " + falha);
    }
    geral->semtrafego = !existe(QStringLiteral("\\duvela\\pdv.ini"));
}

void Tfbalcora::ativatransmissor()
{
    const bool dispensado = parametroligadoexato(geral->clientparam2, QStringLiteral("PARAM190"));
    if (dispensado) {
        fechaprocesso(transmissor.processo);
    } else {
        if (!existe(transmissor.arquivo)) {
            auto janela = std::make_unique<JanelaAguarde>(
                QStringLiteral("Baixando transmissor automático de notas fiscais"));
            avisodialogo(QStringLiteral("é preciso baixar o transmissor automático de notas - "
                                        "msincnfe.exe! Clique para baixá-lo"));
            const bool baixou = baixa(transmissor);
            janela.reset();
            if (baixou) avisodialogo(QStringLiteral("Download do transmissor de notas concluído!"));
        }
        if (existe(transmissor.arquivo) && !processoexecutando(transmissor.processo)) {
            QString falha;
            executacomaguarde(QString(), QStringLiteral("Ativando o transmissor de notas fiscais"),
                              -1, [&] { inicia(transmissor, falha); });
        }
    }
    trazparafrente(this);
}

// A till that issues NFC-e (its web-service list is there) and has no address to ask for the
// internet counts itself offline before every note, and every sale would go in contingency,
// to be sent within the law's time, without anyone knowing why: the operator is told once a
// run, at the first login.
void Tfbalcora::avisasemtesteinternet()
{
    if (m_avisouinternet) return;
    if (!existe(QStringLiteral("C:\\duvela\\ACBrNFeServicos.ini")) ||
        !enderecotesteinternet().isEmpty())
        return;
    m_avisouinternet = true;
    aviso(QStringLiteral("A NFC-e está configurada, mas não há endereço para testar a internet "
                         "(servicos.ini, seção SERVICOS, chave testeinternet): o caixa vai se "
                         "considerar sem internet e cada NFC-e será emitida em contingência, "
                         "para ser transmitida depois. Configure o endereço ou comunique o "
                         "responsável."));
}

void Tfbalcora::notascomerro()
{
    try {
        sqldiversos.open(
            "select count(numero) as contador from fec_nota where coalesce(situacaonfe," +
            quoted({}) + ")=" + quoted(QStringLiteral("NFe com Erro")));
        const int contador = sqldiversos.fieldByName("contador").asInteger();
        if (contador > 0)
            barra->setText(barra->text() + "     Existe(m) " + QString::number(contador) +
                           " nota(s) com erro");
    } catch (const std::exception &) {
        // a database without the notes table has no notes with errors
    }
}
