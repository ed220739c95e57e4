// The smaller services of the start-up form: contingency, the function menu, the shutdown
// button, and the writes to the server that other screens ask of it.
#include "configuracao.h"
#include "core/dataset.h"
#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "core/widgets/speedbutton.h"
#include "tillfunctions/uuntef.h"
#include "ubalcora.h"

#include <QLabel>
#include <QProcess>

namespace {

// Each legend names what the key will do next, so the one offering to leave is shown while
// contingency is on.
const QString legendaentrar =
    QStringLiteral("<F12> - Entrar em modo Contigência (Emissão de NFC-e Offline)");
const QString legendasair =
    QStringLiteral("<F12> - Sair do modo Contigência (Emissão de NFC-e Normal)");

// Holds the replaceable shutdown action. It is built empty on first use and returned by reference,
// so definedesligamento can overwrite it in place.
Desligamento &desligamento()
{
    static Desligamento atual;
    return atual;
}

// An installed action takes precedence and its result is returned. Otherwise true means only that
// systemctl was started, not that the machine is going down.
bool desligamaquina()
{
    if (desligamento()) return desligamento()();
    return QProcess::startDetached(QStringLiteral("systemctl"), {QStringLiteral("poweroff")});
}

} // namespace

// Hands back the previous action so that the caller can restore it later. Passing an empty one
// brings back the systemctl call.
Desligamento definedesligamento(Desligamento d)
{
    Desligamento antigo = desligamento();
    desligamento() = std::move(d);
    return antigo;
}

void Tfbalcora::bcontigenciaClick()
{
    bloqueiaentrada(QStringLiteral("0"));
    // Nothing to switch before a login
    if (!geral) {
        erro(QStringLiteral("Faça login antes de entrar em contigência: "));
        return;
    }
    if (!geral->modocontigencianfce) {
        if (confirma(QStringLiteral("Deseja entrar em modo contigência? "), 310))
            ligacontigencia(true);
    } else if (confirma(QStringLiteral("Deseja sair do modo contigência? "), 310)) {
        ligacontigencia(false);
    }
    // The caption follows the flag as it stands now, not the operator's answer, so it is also
    // right after a "no".
    mostracontigencia(geral->modocontigencianfce);
}

void Tfbalcora::mostracontigencia(bool ligado)
{
    bcontigencia->setText(ligado ? legendasair : legendaentrar);
}

void Tfbalcora::bfuntefClick()
{
    // Both are tested because a refused password disables babre without clearing logado.
    if (!babre->isEnabled() || !logado) {
        erro(QStringLiteral(
            "Você ainda não logou no sistema! Digite o usuário e a senha e tecle Entrar"));
        return;
    }
    verificatefdiscado();
    try {
        // The form is created on the first opening and reused. Its captions are set again each
        // time, before it is shown.
        if (!funtef) funtef = new Tfuntef(this);
        if (duvelsat) {
            funtef->L4->setText(QStringLiteral("04) Configurador SAT"));
        } else {
            funtef->L4->setText(QStringLiteral("04) ..."));
            funtef->L1->setText(QStringLiteral("01) ..."));
        }
        funtef->L6->setText(QStringLiteral("06) Baixa de títulos a receber"));
        funtef->L16->setText(QStringLiteral("16) ..."));
        funtef->L21->setText(QStringLiteral("24) ..."));
        mostramodal(*funtef);
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao tentar exibir o formulário tef"));
    }
}

void Tfbalcora::bdesligaClick()
{
    if (!confirma(QStringLiteral("Deseja desligar esse computador? "), 310)) return;
    if (!confirma(QStringLiteral("Tem certeza? "), 310)) return;
    desligamaquina();
}

// False before a login, when there is no geral to write through. Only database type 2 has its SQL
// translated first.
bool Tfbalcora::gravadiretoretaguarda(const QString &sql)
{
    if (!geral) return false;
    // gravaservidor already tries a second time through the server's command object, and
    // doubles the backslashes of what it sends to a MySQL server.
    return gravaservidor(geral->tipobancodedados == 2 ? traduzsql(sql) : sql);
}

bool Tfbalcora::exportaestacoes_servidor(const QString &comando)
{
    if (!geral) return false;
    // A harmless select sent down the same path as the inserts: if it fails, no station is
    // attempted.
    if (!gravadiretoretaguarda(QStringLiteral("select codigo from lojas"))) return false;
    try {
        sqlmaquinasservidor.setConexao(&geral->pdv);
        sqlmaquinasservidor.close();
        sqlmaquinasservidor.open(QStringLiteral("select * from MAQUINAS"));
    } catch (const std::exception &) {
        return false;
    }
    // Decides whether NUMERO is left out of the insert. Type 1 with connection type 1 draws it
    // from gen_regpdv_id; type 1 with connection type 2, or any other database type, omits the
    // column.
    const bool semgerador = geral->tipobancodedados != 1 || geral->tipoconexaopdv == 2;
    QString erros;
    for (sqlmaquinasservidor.first(); !sqlmaquinasservidor.eof(); sqlmaquinasservidor.next()) {
        try {
            const QString serie =
                esquerda(sqlmaquinasservidor.fieldByName("NSERIE").asString(), 15);
            const QString nome = esquerda(
                sqlmaquinasservidor.fieldByName("NOMECOMPUTADOR").asString().trimmed(), 30);
            // Ends with the parenthesis that closes "values(" in either form of the insert below.
            const QString valores =
                quoted(serie) + "," +
                QString::number(sqlmaquinasservidor.fieldByName("codigo").asInteger()) + "," +
                quoted(nome) + "," + quoted(comando) + "," +
                QString::number(geral->codigogeraldaloja) + ")";
            const QString sql =
                semgerador ? "insert into "
                             "REGPDV(NSERIE,codmaquina,NOMECOMPUTADOR,COMANDOS,codloja) values(" +
                                 valores
                           : "insert into "
                             "REGPDV(NUMERO,NSERIE,codmaquina,NOMECOMPUTADOR,COMANDOS,codloja) "
                             "values(GEN_ID(gen_regpdv_id,1)," +
                                 valores;
            // A station with a blank serial is skipped and does not count as an error.
            if (serie.trimmed().isEmpty()) continue;
            // A refused insert is noted and the loop goes on, so one station does not keep the
            // others from getting the command.
            if (!gravadiretoretaguarda(sql)) erros += "Erro ao gravar: " + sql;
        } catch (const std::exception &e) {
            erros += "Erro na Função exportaestacoes_servidor: " + textoerro(e);
            gravalog(erros);
        }
    }
    // True also when there were no stations to write. False means at least one failed, not that
    // all did.
    return erros.isEmpty();
}
