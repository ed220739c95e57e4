/*
 * Port names from the settings are turned into Linux devices, queues or files, and the till's
 * output then goes there: paper cuts and TEF text as raw bytes, reports and receipts as pages
 * through the system print service. Printer choice is shared state: a report's configured printer
 * is made the current one, and later prints that name no printer go to it. The serial port is one
 * handle held here, replaced by each new opening. The keyboard display belongs to the start-up
 * form and must be activated before messages reach it. Most failures are caught and shown to the
 * operator or returned as a code, while page reports, paper cuts and picture loading let
 * exceptions through.
 */
#include "dispositivos.h"

#include "dataset.h"
#include "entrada.h"
#include "erros.h"
#include "esperapar.h"
#include "formularioinicial.h"
#include "gravacao.h"
#include "inifile.h"
#include "mensagens.h"
#include "modal.h"
#include "parametros.h"
#include "paths.h"
#include "platform/http/clientehttp.h"
#include "platform/printer/escpos.h"
#include "platform/printer/saidaimpressora.h"
#include "platform/printer/servicoimpressao.h"
#include "platform/relatorio/relatorio.h"
#include "sqltext.h"
#include "ugeral.h"
#include "uimpcu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPrinter>
#include <QRegularExpression>
#include <QSerialPort>
#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

const QString tabelaportas = QStringLiteral("c:\\duvela\\portas.ini");

// The PDF printers of the machine's table, read on each listing.
QMap<QString, QString> impressoraspdf()
{
    // The table is opened anew here, so a change to its PDF section counts without restarting the
    // till. An entry with a blank path is left out, as it names no file to write.
    QMap<QString, QString> pdfs;
    const IniFile ini(tabelaportas);
    for (const QString &nome : ini.keys("PDF")) {
        const QString arquivo = ini.readString("PDF", nome).trimmed();
        if (!arquivo.isEmpty()) pdfs.insert(nome, caminho(arquivo));
    }
    return pdfs;
}

// The single way to the print service. The system implementation is installed on first use, and
// only when no other has been set before, so a service defined earlier stays in place. Code that
// reads or changes the current printer calls this first.
ServicoImpressao &impressao()
{
    static ImpressaoSistema sistema(impressoraspdf);
    if (!servicoimpressaodefinido()) defineservicoimpressao(&sistema);
    return servicoimpressao();
}

// The caminho of the IMPRESSORAS row, or nothing when there is no such row.
std::optional<QString> caminhoimpressora(const Campo &codigo)
{
    Dataset q(&geral->conexao);
    q.open(traduzsql("select caminho from IMPRESSORAS where codigo=" +
                     QString::number(codigo.asInteger())));
    // No row and a row with a blank caminho are different answers: the second still returns a
    // value, and impressorarelatorio counts it as a configured printer.
    if (q.isEmpty()) return std::nullopt;
    return q.fieldByName("caminho").asString();
}

// ---- serial port ----

std::unique_ptr<QSerialPort> portaaberta;

// The text is shown through the question dialog; the answer is required by the call but not used.
void avisaporta(const QString &texto)
{
    QString resposta;
    pergunta(QStringLiteral("Porta serial"), texto, 2, resposta);
}

// ---- the POS keyboard display ----

} // namespace

int modeloteclado(const QString &texto)
{
    // The position in this list is the model number, so the order must not change and new names go
    // at the end. GERTECSERIAL is at index 0 and gives 1; an unknown name gives indexOf -1 and so
    // 0. The comparison is exact, which is why the caller trims and upper-cases first.
    static const QStringList modelos = {"GERTECSERIAL", "GERTECTECLADO", "KEYTECTECLADO",
                                        "SMAKTECLADO",  "GERTEC65LIB",   "SMAKTECLADOLIB",
                                        "SMAKSERIAL"};
    return int(modelos.indexOf(texto)) + 1;
}

namespace {

QString linhadisplay(const QString &texto)
{
    // Pads with blanks and, through the last argument, also cuts longer text, so the result is 40
    // characters whatever comes in.
    return texto.leftJustified(40, ' ', true);
}

// The settings list's handshake names, by their first letter.
QString fluxo(const QString &controle)
{
    // Each result starts with a blank because parametrosgaveta appends it straight after the
    // joined settings. An empty or unknown name adds nothing.
    const QString c = controle.trimmed().left(1).toUpper();
    if (c == "X") return QStringLiteral(" xon=on");
    if (c == "R") return QStringLiteral(" octs=on rts=hs");
    if (c == "D") return QStringLiteral(" dtr=hs");
    return {};
}

} // namespace

QString portadispositivo(const QString &porta)
{
    // The name is tried in three steps: the machine's table, the Windows pattern, then a plain
    // path. The trailing colon of forms such as "COM1:" is dropped first, so that both spellings
    // find the same table key.
    QString nome = porta.trimmed();
    if (nome.endsWith(':')) nome.chop(1);
    if (nome.isEmpty()) return {};
    const QString tabela = IniFile(tabelaportas).readString("PORTAS", nome).trimmed();
    if (!tabela.isEmpty()) return caminho(tabela);

    static const QRegularExpression windows("^(COM|LPT|USB)(\\d+)$",
                                            QRegularExpression::CaseInsensitiveOption);
    const auto m = windows.match(nome);
    // Windows counts ports from 1 and Linux from 0: "COM3" gives /dev/ttyS2, and "USB001" reads as
    // 1 and gives /dev/usb/lp0. A number of 0, or one too large for an int (toInt then returns 0),
    // is not taken as a port and falls through to the path below.
    if (m.hasMatch() && m.captured(2).toInt() > 0) {
        const QString tipo = m.captured(1).toUpper();
        const QString n = QString::number(m.captured(2).toInt() - 1);
        if (tipo == "COM") return "/dev/ttyS" + n;
        if (tipo == "LPT") return "/dev/lp" + n;
        return "/dev/usb/lp" + n;
    }
    return caminho(nome);
}

QString caminhoserial(const QString &porta)
{
    // "/dev/ttyUSB0,9600,n,8,1" becomes "/dev/ttyUSB0"; a text without a comma comes back whole.
    return portadispositivo(porta).section(',', 0, 0).trimmed();
}

// ---- printers ----

bool esperaimpressora(const QString &texto, int limitems, const std::function<void()> &chamada)
{
    // The wait outlasts the send by one second, so a send that fails at its own limit can still
    // report that itself: a limit of 5000 ms waits 6000.
    EsperaPar espera;
    espera.texto = texto;
    espera.limitems = limitems + 1000;
    // The send keeps its limit on the wall's time: a clock run fast for a test still leaves it
    // all, so that the wait never gives up a send that is within it.
    espera.minimoparedems = espera.limitems;
    espera.janela = janelaemfrente();
    espera.discretoms = 300;
    // a receipt printed as the sale closes: the next sale's scans typed meanwhile are kept
    espera.guardateclas = true;
    // The lambda holds its own copy of chamada instead of the caller's reference. It ignores the
    // flag esperapar hands it, so giving up the wait does not tell the send to stop.
    return esperapar(espera, [chamada](const std::atomic<bool> &) { chamada(); }) ==
           FimEspera::Pronta;
}

QString impressorarelatorio(int codrel)
{
    QString resultado = QStringLiteral("NAO");
    if (!geral) return resultado;
    try {
        QString nome;
        Dataset rel(&geral->conexao);
        // The report's row for everybody.
        rel.open(traduzsql("select * from RELATORIOS where codrel=" + QString::number(codrel) +
                           " and usuario=" + quoted(QString())));
        // When this row exists it decides alone: if its printer is not in IMPRESSORAS the answer
        // is "NAO", without trying the other rows.
        if (!rel.isEmpty()) {
            if (const auto c = caminhoimpressora(rel.fieldByName("impressora"))) {
                nome = *c;
                resultado = QStringLiteral("SIM");
            }
        } else {
            // Rows whose user is null or blank; the last one wins.
            rel.open(traduzsql("select * from RELATORIOS where codrel=" + QString::number(codrel)));
            for (rel.first(); !rel.eof(); rel.next()) {
                if (!rel.fieldByName("usuario").asString().trimmed().isEmpty()) continue;
                if (const auto c = caminhoimpressora(rel.fieldByName("impressora"))) {
                    nome = *c;
                    resultado = QStringLiteral("SIM");
                }
            }
        }
        // Selection waits until the search is over, so the current printer changes at most once.
        // "SIM" means that IMPRESSORAS has the row; a name the system does not list leaves the
        // current printer as it was.
        if (resultado == "SIM") selecionaimpressora(nome);
    } catch (const std::exception &) {
        // A database without the report tables has no printer configured for any report.
        return QStringLiteral("NAO");
    }
    return resultado;
}

void impressorarelatorio(int codrel, QString &resultado)
{
    resultado = impressorarelatorio(codrel);
}

void selecionaimpressora(const QString &nome)
{
    const QString procurado = nome.trimmed();
    for (const QString &impressora : impressao().impressoras()) {
        if (impressora.trimmed().compare(procurado, Qt::CaseInsensitive) == 0) {
            // The system's own spelling is stored, not the caller's, since other lookups here
            // compare names exactly.
            defineimpressoracorrente(impressora);
            return;
        }
    }
}

QString impressoraatual()
{
    // Called for its effect: the service must be installed before the current printer is read.
    impressao();
    return impressoracorrente();
}

QStringList impressorasdosistema()
{
    return impressao().impressoras();
}

void imprimerelatorio(relatorio::Relatorio &r, const QString &impressora, bool previa, int copias)
{
    // The preview takes neither the printer nor the number of copies; printing from it goes
    // through imprimeprevia.
    if (previa) {
        r.previa(nullptr, [](QDialog &d) { return mostramodal(d); });
        return;
    }
    const QString nome = impressora.trimmed().isEmpty() ? impressoraatual() : impressora.trimmed();
    impressao().imprimepaginas(nome, [&](QPrinter &printer) {
        // At least one copy is asked for, so 0 or a negative count prints one. A refusal is raised
        // from inside the callback and reaches the caller of imprimerelatorio.
        if (!r.imprime(printer, std::max(1, copias)))
            throw ErroDispositivo("A impressora " + nome + " recusou a página");
    });
}

void imprimeprevia(relatorio::Relatorio &r)
{
    try {
        imprimerelatorio(r, QString(), false, 1);
    } catch (const std::exception &e) {
        erro("Erro ao imprimir relatório: " + textoerro(e));
    }
}

bool cortapapel(const QString &marca, const QString &porta)
{
    if (param2("acionaguilhotina").trimmed() != "SIM") return false;
    QByteArray bytes = comandocorte(marca);
    // The line end goes only after a real command, so a brand without one does not get a stray
    // line feed.
    if (!bytes.isEmpty()) bytes += "\r\n";
    enviabytes(destinoimpressora(portadispositivo(porta)), bytes);
    return true;
}

int imprimecupomtef(const QString &texto, const QString &arquivo)
{
    try {
        enviabytes(destinoimpressora(portadispositivo(arquivo)), textoimpressora(texto + "\r\n"));
        return 1;
    } catch (const std::exception &e) {
        aviso("Erro na impressão do cupom tef " + textoerro(e));
        return 2;
    }
}

int imprimetexto(bool cabecalho, const QString &texto, const QString &impressora, QString *falha)
{
    // Kept so that the receipt's printer is current only during this call. The exception is caught
    // below, before the restoring line, so a failed print gives the previous printer back too.
    const QString anterior = impressoraatual();
    // This match is exact, letter case included, unlike selecionaimpressora. An unknown name
    // prints on the printer already current.
    if (impressao().impressoras().contains(impressora)) defineimpressoracorrente(impressora);
    if (!cabecalho && geral) geral->geralcabecalhocupomnaofical = false;
    Tfimpcu relatorio;
    relatorio.lmemo = texto;
    int resultado = 1;
    try {
        relatorio.imprime(impressoracorrente());
    } catch (const std::exception &e) {
        resultado = 2;
        if (falha) *falha = textoerro(e);
    }
    if (impressao().impressoras().contains(anterior)) defineimpressoracorrente(anterior);
    return resultado;
}

// ---- the POS keyboard display ----

void ativateclado()
{
    // Comes before the early returns, so the keys are watched even on a till with no display
    // configured.
    vigiaentrada();
    if (!geral) return;
    const QString modelo = param2("modeloteclado").trimmed().toUpper();
    if (modelo.isEmpty() || !fbalcora) return;
    DisplayTeclado &display = fbalcora->ACBrDIS1;
    try {
        if (const int n = modeloteclado(modelo)) display.modelo = n;
        // Emptied first so that a blank portateclado does not keep the port of an earlier
        // activation.
        display.porta.clear();
        const QString porta = param2("portateclado").trimmed();
        if (!porta.isEmpty()) display.porta = portadispositivo(porta);
        if (!display.ativo()) display.ativar();
        display.limparDisplay();
        geral->tecladoativado = true;
    } catch (const std::exception &e) {
        erro("Erro ao ativar teclado personalizado: " + textoerro(e));
        geral->tecladoativado = false;
    }
}

void mensagemteclado(const QString &linha1, const QString &linha2)
{
    if (!geral || !geral->tecladoativado || !fbalcora) return;
    DisplayTeclado &display = fbalcora->ACBrDIS1;
    try {
        display.alinhamento = DisplayTeclado::Alinhamento::Esquerda;
        display.limparDisplay();
        display.escrever(1, linhadisplay(linha1));
        display.escrever(2, linhadisplay(linha2));
    } catch (const std::exception &e) {
        // The port is let go first, so that the new activation opens it afresh.
        display.desativar();
        ativateclado();
        erro("Erro ao exibir mensagem no teclado personalizado\r" +
             QStringLiteral("ErroDispositivo") + " error raised, with message : " + textoerro(e));
    }
}

// ---- keyboard and mouse ----

void bloqueiaentrada(const QString &flag)
{
    bloqueiajanelas(flag == "1");
}

void soltateclas()
{
    for (const auto &[tecla, t] : tomateclaspressionadas()) {
        // Looked up again for each key, because handling one release may move the focus or close a
        // window. With neither a focused widget nor an active window the release is skipped.
        QObject *alvo = QApplication::focusWidget();
        if (!alvo) alvo = QApplication::activeWindow();
        if (!alvo) continue;
        QKeyEvent solta(QEvent::KeyRelease, tecla, t.modificadores, t.scan, t.virtual_, t.nativos,
                        t.texto);
        QCoreApplication::sendEvent(alvo, &solta);
    }
    descartateclas();
}

// ---- serial port ----

bool abreportaserial(const QString &porta, const QString &configuracao)
{
    // The old port is closed before anything is tried, so after a failure no port is open and
    // portaserialaberta returns null.
    fechaportaserial();
    const DestinoImpressora destino = destinoimpressora(portadispositivo(porta));
    // Held locally until every step has worked: each early return destroys the object and so
    // closes the device.
    auto p = std::make_unique<QSerialPort>();
    p->setPortName(destino.alvo);
    if (destino.alvo.isEmpty() || !p->open(QIODevice::ReadWrite)) {
        avisaporta("Porta Serial " + porta +
                   " não disponível. configure os paramentros da porta serial");
        return false;
    }
    // The reads and writes of a Qt serial port wait as long as each caller asks, so there
    // are no port-wide time-outs to set.
    const QString texto = configuracao.trimmed().isEmpty() ? destino.parametros : configuracao;
    // The parser takes the whole mode string, port included, as in "COM1:9600,n,8,1".
    const auto parametros = lemodoserial(porta + ":" + texto);
    if (!parametros) {
        avisaporta("Não é permitido montar os parametros da Porta" + configuracao +
                   " Erro: " + QString::number(EINVAL));
        return false;
    }
    if (!aplicaparametros(*p, *parametros)) {
        avisaporta("Não é permitido configurar os parametros da Porta" + configuracao +
                   " Erro: " + QString::number(int(p->error())));
        return false;
    }
    portaaberta = std::move(p);
    return true;
}

QString parametrosgaveta()
{
    // The settings keep the rate, data bits, parity name, stop bits ("1,5" among them) and
    // handshake name, in an order of their own; in the keyed form a comma of the stop bits
    // cannot shift them, and a setting left blank keeps the port's default.
    QStringList partes;
    const auto junta = [&partes](const char *chave, const QString &valor) {
        if (!valor.isEmpty()) partes << QLatin1String(chave) + "=" + valor;
    };
    junta("baud", param2("velocidadegaveta").trimmed());
    // Only the first letter of the parity name is kept, so "None" gives "parity=N".
    junta("parity", param2("paridadegaveta").trimmed().left(1).toUpper());
    junta("data", param2("databitsgaveta").trimmed());
    junta("stop", param2("stopbitsgaveta").trimmed());
    // With 9600, N, 8, 1 and a handshake starting with R the text is "baud=9600 parity=N data=8
    // stop=1 octs=on rts=hs".
    return partes.join(' ') + fluxo(param2("controlegaveta"));
}

bool fechaportaserial()
{
    if (!portaaberta) return false;
    portaaberta->close();
    portaaberta.reset();
    return true;
}

QSerialPort *portaserialaberta()
{
    // The pointer is only lent: it dies with the next fechaportaserial or abreportaserial, so
    // callers should not keep or delete it.
    return portaaberta.get();
}

// ---- pictures ----

void carregaimagemurl(const QString &url, QLabel &imagem)
{
    RequisicaoHttp req;
    req.url = url;
    req.tempoConexaoMs = 5000;
    req.tempoTotalMs = 10000;
    // fetched beside the screen, which keeps painting and counting the seconds
    EsperaPar espera;
    espera.texto = QStringLiteral("Carregando a imagem");
    espera.janela = imagem.window();
    RespostaHttp r;
    // Checked in order: the wait's end, the transfer, the HTTP status, then the picture data. The
    // label is changed only after all four pass, so on failure it keeps what it showed.
    if (executahttpesperando(espera, req, r) != FimEspera::Pronta)
        throw std::runtime_error("Erro ao baixar a imagem: o endereço não respondeu a tempo");
    if (!r.ok()) throw std::runtime_error(("Erro ao baixar a imagem: " + r.erro).toStdString());
    if (r.status < 200 || r.status > 299)
        throw std::runtime_error(
            ("Erro ao baixar a imagem: resposta HTTP " + QString::number(r.status)).toStdString());
    QPixmap figura;
    if (!figura.loadFromData(r.corpo, "PNG"))
        throw std::runtime_error("O endereço não devolveu uma imagem PNG");
    imagem.setPixmap(figura);
}
