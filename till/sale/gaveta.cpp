/*
 * Opens the cash drawer of the till, by a pulse through the receipt printer or, when that fails,
 * by opening the drawer's own serial port, and sends a record of the opening with the sale's
 * totals. The printer model and ports come from the settings at each call, so a changed setting
 * counts from the next opening. The printer must be opened before the pulse is sent. Failures are
 * reported or turned into a false result. A separate rule at the end picks a display mode from the
 * PARAM138 settings.
 */
#include "gaveta.h"

#include "configuracao.h"
#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/filas.h"
#include "core/formularioinicial.h"
#include "core/mensagens.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "platform/printer/bibliotecaimpressora.h"

#include <QStringList>
#include <QTime>
#include <array>
#include <utility>

bool portagavetaaberta = false;

namespace {

// The printer models of the settings list and the library's code of each.
constexpr std::array<std::pair<const char *, int>, 9> modelos = {{
    {"MP 20 CI", 1},
    {"MP 20 MI", 1},
    {"MP 20 TH", 0},
    {"MP 2000 CI", 0},
    {"MP 2000 TH", 0},
    {"MP 2100 TH", 0},
    {"MP 4000 TH", 5},
    {"MP 4200 TH", 7},
    {"MP 2500 TH", 8},
}};

// The result points into the constant table, so it stays valid and nobody frees it; null means the
// name is not listed.
const std::pair<const char *, int> *modelo(const QString &nome)
{
    const QString n = nome.trimmed();
    for (const auto &m : modelos)
        if (n.compare(QLatin1String(m.first), Qt::CaseInsensitive) == 0) return &m;
    return nullptr;
}

// The drawer pulse through the printer: Elgin's drawers want the short pulse on pin 2.
QByteArray comandogaveta(const QString &modelogaveta)
{
    if (modelogaveta == QLatin1String("ELGIN")) return QByteArray("\x1bv2", 3);
    return QByteArray("\x1bv\x8c", 3);
}

} // namespace

bool modeloimpressoranaofiscal(const QString &nome)
{
    return modelo(nome) != nullptr;
}

// Spaces around the name and letter case are ignored, so " mp 4200 th " gives 7. An unlisted name
// gives 8, the same as "MP 2500 TH", so the code alone cannot tell the two apart.
int codigomodeloimpressora(const QString &nome)
{
    const auto *m = modelo(nome);
    return m ? m->second : 8;
}

bool abreimpressoranaofiscal()
{
    const QString nome = param("caminhoredeorcamento").trimmed();
    if (nome.isEmpty()) return false;
    // The settings rows are read without failing (a missing one reads empty)
    const int codigo = codigomodeloimpressora(nome);
    const QString porta = param("PORTAORCAMENTO").trimmed();
    try {
        ConfiguraModeloImpressora(codigo);
        // Only an answer of 1 counts as open; any other gives false with no message, while an
        // exception is also reported.
        return IniciaPorta(portadispositivo(porta)) == 1;
    } catch (const std::exception &e) {
        erro("2) Erro ao abrir impressora: " + textoerro(e));
        return false;
    }
}

void guilhotina()
{
    try {
        ComandoTX(QByteArray("\x1bm", 2), 2);
    } catch (const std::exception &) {
        // A printer without a knife, or gone away: the operator tears the paper.
    }
}

// The result tells whether the opening was registered, not whether the drawer opened: a pulse that
// throws still returns true, and a printer that does not open returns false even if the serial
// port then works.
bool abregavetanaofiscal(const TelaGaveta &tela)
{
    const QString modelogaveta = param("gaveta").trimmed().toUpper();
    bool abriu = false;
    bool registrou = false;
    if (abreimpressoranaofiscal()) {
        try {
            ComandoTX(comandogaveta(modelogaveta), 3);
            abriu = true;
        } catch (const std::exception &e) {
            erro("Erro ao abrir gaveta não fiscal: " + textoerro(e));
            abriu = false;
        }
        registragaveta(tela);
        registrou = true;
    }
    if (!abriu) abreportagaveta();
    return registrou;
}

void registragaveta(const TelaGaveta &tela)
{
    // Without the session data there is no date to write, so nothing is recorded.
    if (!geral) return;
    const QString usuario = fbalcora ? geral->usua : QString();
    const QString comando =
        "insert into gaveta(usuario,data,hora,nrcupom,totalapagar,totalpago,troco) values(" +
        quoted(usuario) + "," + quoted(databanco(geral->datahoje)) + "," +
        quoted(QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))) + "," +
        quoted(tela.nrcupom) + "," + valorsql(tela.totalapagar) + "," + valorsql(tela.totalpago) +
        "," + valorsql(tela.totaltroco) + ")";
    // the server's log of the drawer: a refused line is in the error log
    (void)exportapdv(QStringLiteral("9999999"), comando, QStringLiteral("FIM"), QString(),
                     QString());
}

bool abreportagaveta()
{
    const QString porta = param2("portagaveta").trimmed();
    if (porta.isEmpty() || porta.toUpper() == QLatin1String("NULO")) return false;
    // Closed first so that a repeated call can open the port again; the value kept here is
    // replaced by the next line.
    portagavetaaberta = fechaportaserial();
    portagavetaaberta = abreportaserial(porta, parametrosgaveta());
    return portagavetaaberta;
}

MostraForma mostraforma(bool modovalor)
{
    if (modovalor) return MostraForma::Esconde;
    const bool comlinha = geral && temlinha(geral->clientparam2);
    // A settings row with PARAM138 off ends here, before PARAM138_1 is looked at; with no row at
    // all the answer is Mostra.
    if (comlinha && !parametroligado(geral->clientparam2, QStringLiteral("PARAM138")))
        return MostraForma::Mantem;
    if (!comlinha) return MostraForma::Mostra;
    // The settings form writes its check boxes as "True"
    if (parametroligado(geral->clientparam2, QStringLiteral("PARAM138_1")))
        return MostraForma::Consulta;
    return MostraForma::Mostra;
}
