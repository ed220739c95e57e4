#include "formularioinicial.h"

#include "dataset.h"
#include "erros.h"
#include "gravacao.h"
#include "logs.h"
#include "rotinas.h"
#include "sqltext.h"
#include "ugeral.h"

FormularioInicial *fbalcora = nullptr;

bool FormularioInicial::exportaestacoes_servidor(const QString &comando)
{
    if (!geral) return false;
    Dataset maquinas(&geral->pdv, "sqlmaquinasservidor");
    bool mysql = false;
    try {
        maquinas.open("select codigo from lojas");
        mysql = geral->pdv.ehMySql() || geral->tipobancodedados != 1;
        maquinas.open("select * from MAQUINAS");
    } catch (const std::exception &) {
        return false;
    }
    // The command is data the stations run as it stands: neither translated nor escaped here
    // (gravaservidor escapes what it sends to a MySQL server).
    const QString &texto = comando;
    for (maquinas.first(); !maquinas.eof(); maquinas.next()) {
        try {
            const QString serie = maquinas.fieldByName("nserie").asString();
            if (serie.trimmed().isEmpty()) continue;
            const QString valores =
                quoted(esquerda(serie, 15)) + "," +
                QString::number(maquinas.fieldByName("codigo").asInteger()) + "," +
                quoted(esquerda(maquinas.fieldByName("nomecomputador").asString().trimmed(), 30)) +
                "," + quoted(texto) + "," + QString::number(geral->codigogeraldaloja) + ")";
            const QString sql =
                mysql ? "insert into REGPDV(NSERIE,codmaquina,NOMECOMPUTADOR,COMANDOS,codloja) "
                        "values(" +
                            valores
                      : "insert into "
                        "REGPDV(NUMERO,NSERIE,codmaquina,NOMECOMPUTADOR,COMANDOS,codloja) "
                        "values(GEN_ID(gen_regpdv_id,1)," +
                            valores;
            if (!gravaservidor(sql))
                gravalog("Erro na Função exportaestacoes_servidor: " + ultimafalhagravacao());
        } catch (const std::exception &e) {
            gravalog("Erro na Função exportaestacoes_servidor: " + textoerro(e));
        }
    }
    return true;
}

void FormularioInicial::corfoco(const QColor &) {}

bool FormularioInicial::telavendaaberta() const
{
    return false;
}

void FormularioInicial::mostracontigencia(bool) {}

void ligacontigencia(bool ligado)
{
    if (geral) geral->modocontigencianfce = ligado;
    if (fbalcora) fbalcora->mostracontigencia(ligado);
}
