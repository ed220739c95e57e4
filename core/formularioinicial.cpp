/*
 * Queues a command for the server's stations and gives the start-up form's optional hooks their
 * defaults. exportaestacoes_servidor takes its insert statements from instrucoesestacoesservidor
 * and passes them one by one to gravaservidor. The hooks do nothing or answer false until a
 * derived form overrides them; ligacontigencia reaches that form through fbalcora.
 */
#include "formularioinicial.h"

#include "dataset.h"
#include "erros.h"
#include "gravacao.h"
#include "logs.h"
#include "rotinas.h"
#include "sqltext.h"
#include "ugeral.h"

FormularioInicial *fbalcora = nullptr;

QStringList instrucoesestacoesservidor(const QString &comando)
{
    QStringList filas;
    if (!geral) return filas;
    Dataset maquinas(&geral->pdv, "sqlmaquinasservidor");
    maquinas.open("select * from MAQUINAS");
    // Only tipobancodedados 1 on a connection that is not MySQL gets the insert that numbers its
    // row from gen_regpdv_id.
    const bool mysql = geral->pdv.ehMySql() || geral->tipobancodedados != 1;
    // The command is data the stations run as it stands: neither translated nor escaped here
    // (the writers escape what they send to a MySQL server).
    for (maquinas.first(); !maquinas.eof(); maquinas.next()) {
        const QString serie = maquinas.fieldByName("nserie").asString();
        // The trimmed copy serves this test alone; the serial is passed on with its spaces.
        if (serie.trimmed().isEmpty()) continue;
        const QString valores =
            quoted(esquerda(serie, 15)) + "," +
            QString::number(maquinas.fieldByName("codigo").asInteger()) + "," +
            quoted(esquerda(maquinas.fieldByName("nomecomputador").asString().trimmed(), 30)) +
            "," + quoted(comando) + "," + QString::number(geral->codigogeraldaloja) + ")";
        filas << (mysql ? "insert into REGPDV(NSERIE,codmaquina,NOMECOMPUTADOR,COMANDOS,codloja) "
                          "values(" +
                              valores
                        : "insert into "
                          "REGPDV(NUMERO,NSERIE,codmaquina,NOMECOMPUTADOR,COMANDOS,codloja) "
                          "values(GEN_ID(gen_regpdv_id,1)," +
                              valores);
    }
    return filas;
}

bool FormularioInicial::exportaestacoes_servidor(const QString &comando)
{
    if (!geral) return false;
    QStringList filas;
    try {
        Dataset lojas(&geral->pdv, "sqlmaquinasservidor");
        lojas.open("select codigo from lojas");
        // The whole list is built before the first write, so a failed read returns false with
        // nothing queued.
        filas = instrucoesestacoesservidor(comando);
    } catch (const std::exception &) {
        return false;
    }
    // A failed write neither stops the loop nor changes the result: if the second of three fails,
    // the third is still tried and true is returned.
    for (const QString &sql : filas)
        if (!gravaservidor(sql))
            gravalog("Erro na Função exportaestacoes_servidor: " + ultimafalhagravacao());
    return true;
}

void FormularioInicial::corfoco(const QColor &) {}

bool FormularioInicial::telavendaaberta() const
{
    return false;
}

void FormularioInicial::mostracontigencia(bool) {}

void FormularioInicial::pedeentrada(const QString &) {}

void ligacontigencia(bool ligado)
{
    // The mode is stored even when no form exists to show it.
    if (geral) geral->modocontigencianfce = ligado;
    if (fbalcora) fbalcora->mostracontigencia(ligado);
}
