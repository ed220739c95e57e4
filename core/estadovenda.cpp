/*
 * Resets the fields of the shared geral object that describe one sale, by plain assignments that
 * read nothing back, so repeating the call changes nothing more.
 */
#include "estadovenda.h"

#include "ugeral.h"

void zeraestadovenda()
{
    // Without a data module there is nothing to clear, and the call returns quietly.
    if (!geral) return;
    Tgeral &g = *geral;
    g.autorizadopor.clear();
    g.textodescontomaximo.clear();
    g.carregaorcamentopdv = false;
    g.antesproduto = false;
    g.senhaatendimento = 0;
    g.emaberto = g.limitedocliente = g.tvalorcreditocliente = Money();
    g.tefconcluido = false;
    g.nomedotef.clear();
    g.numtransacaotef.clear();
    g.registro800tef.clear();
    g.sTEFbindocartao.clear();
    g.sTEFultimosdigitos.clear();
    // Goes with the card texts above: a count left standing would speak of answers already
    // cleared.
    g.numerodetransacoesrecebidas = 0;
    g.tidpix.clear();
    g.pixconcluido = false;
    g.emissaoobrigatoria = false;
    g.nserieproduto.clear();
    g.statuszulpa.clear();
    g.ncupomzulpa.clear();
    g.tipodescontozulpa.clear();
    g.tiporegrazulpa.clear();
    g.descontozulpa = g.descontozulpacomprasacimade = Money();
    g.resultadozulpa.clear();
    g.aplicoudescontocashback = g.aplicoudescontocupom = false;
}
