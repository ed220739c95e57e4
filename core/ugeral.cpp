#include "ugeral.h"

#include "calendario.h"
#include "clientesoffline.h"
#include "criabanco.h"
#include "dispositivos.h"
#include "erros.h"
#include "formularioinicial.h"
#include "inifile.h"
#include "paths.h"
#include "platform/printer/saidaimpressora.h"
#include "platform/relatorio/relatorio.h"
#include "rotinas.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

Tgeral *geral = nullptr;
QString pastatef;

void criageral()
{
    if (!geral) geral = new Tgeral;
}

namespace {

// The keys of the cipher components. Values they encipher are only ever compared after
// deciphering, so a store can re-key by re-entering its connection lines.
const QString chaveCripto = QStringLiteral("TORVEN481923");
const QString chaveEntrada = QStringLiteral("Senhadeaberturadoturnoxpto");

QString servico(const IniFile &ini, const QString &chave, const QString &sufixo)
{
    const QString base = ini.readString("SERVICOS", chave).trimmed();
    if (base.isEmpty()) return {};
    return base + sufixo;
}

} // namespace

QString enderecoservico(const QString &chave, const QString &sufixo)
{
    return servico(IniFile(QStringLiteral("c:\\duvela\\servicos.ini")), chave, sufixo);
}

Tgeral::Tgeral()
{
    // the temporary customer codes moved by another session are of another database
    esquececlientesmovidos();
    conexao.beforeConnect = [this](TConexao &c) { conexaoBeforeConnect(c); };
    pdv.beforeConnect = [this](TConexao &c) { pdvBeforeConnect(c); };
    trafego.beforeConnect = [this](TConexao &c) { trafegoBeforeConnect(c); };
    notas.beforeConnect = [this](TConexao &c) { notasBeforeConnect(c); };
    conexaosincronizador.beforeConnect = [this](TConexao &c) {
        conexaosincronizadorBeforeConnect(c);
    };
    conectamobile.beforeConnect = [this](TConexao &c) { conectamobileBeforeConnect(c); };
    // The statements of the servers across the network (the back office's, the customer
    // synchronisation's, the mobile sales') run beside the screen, each call within its
    // deadline.
    pdv.defineaolado(true);
    conexaosincronizador.defineaolado(true);
    conectamobile.defineaolado(true);
    // The receipt printers are waited for beside the screen from here on, in the till and in
    // every test that makes the data module.
    defineesperadispositivo(esperaimpressora);
    // and the preview windows print where the reports go
    relatorio::defineimpressaoprevia(imprimeprevia);
    DataModuleCreate();
}

Tgeral::~Tgeral()
{
    if (geral == this) geral = nullptr;
}

void Tgeral::ajustaescala(int alturaTela)
{
    percentualajustetela = 100;
    percentualescalatela = 100;
    if (alturaTela > 0 && alturaTela < 800) {
        percentualajustetela = 98;
        percentualescalatela = 110;
    }
}

TEvCriptografa cifradasconexoes()
{
    TEvCriptografa c;
    c.setChave(chaveCripto);
    return c;
}

void Tgeral::DataModuleCreate()
{
    // The client libraries are the system's own here: nothing to point at or swap.
    cripto = cifradasconexoes();
    criptoentradasistema.setChave(chaveEntrada);

    caminho_find = QStringLiteral("c:\\duvela\\imagens\\find.bmp");

    const QScreen *tela = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                              ? QGuiApplication::primaryScreen()
                              : nullptr;
    ajustaescala(tela ? tela->geometry().height() : 0);

    const QStringList linhas = lelinhas("c:\\duvela\\pdv.ini", 2);
    const QString linha1 = linhas.value(0);
    const QString linha2 = linhas.value(1);
    tipoconexaopdv = textoentre(linha1, "(", ")").trimmed().isEmpty() ? 1 : 2;
    urlapitvenda.clear();
    if (!linha2.trimmed().isEmpty()) urlapitvenda = linha2 + "/TVendas";

    const IniFile servicos("c:\\duvela\\servicos.ini");
    urlimagens = servico(servicos, "urlimagens", "");
    urlapignota = servico(servicos, "urlapignota", "/trotas/");
    urlapizulpa = servico(servicos, "urlapizulpa", "/trotas/");
    urlapitef = servico(servicos, "urlapitef", "/Trotas/");
    urlapimkt = servico(servicos, "urlapimkt", "/v1/");
    urlapichaves = servico(servicos, "urlapichaves", "");
    // The mobile database server is configured beside the services, enciphered.
    numeroipservidormysql =
        cripto.CriptoHexToText(servicos.readString("SERVICOS", "servidormobile"));

    datahoje = diadocalendario();
    if (codigogeraldaloja == 0) codigogeraldaloja = 1;

    pastatef = QStringLiteral("c:\\TEF_DIAL\\");
    const QString pasta = primeiralinha("\\duvela\\pastatef.txt");
    if (!pasta.isEmpty() && QFileInfo(caminho(pasta)).isDir()) pastatef = pasta;

    Listaclone.clear();
}
