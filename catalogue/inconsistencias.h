#pragma once

#include "core/money.h"

#include <QString>

// The consistency report the product save shows before writing: one line for each missing or
// contradictory tax field of the product, for an NF-e built from it to pass. It holds no
// widgets: the form reads its fields into a DadosFiscais and shows what comes back.

struct DadosFiscais
{
    QString crt;        // the store's tax regime (lojas.crt)
    QString ncm;        // tcodigoncm
    QString pis;        // tpis
    QString cofins;     // tcofins
    Money perpis;       // tperpis
    Money percofins;    // tpercofins
    QString cfop;       // tcfop as the edit shows it (" .   " when empty)
    QString cst;        // tsituacao_tributaria: origin digit and CST, or the CSOSN
    Money icms;         // ticms_saida
    Money reducao;      // treducao_base
    QString modalidade; // tmodalidadebasedecalculo, as text
    Money mva;          // tmvasubstituicao
    Money aliquotapauta;
    Money valorpauta;
    Money iss;                     // tiss
    bool cfopsubstituicao = false; // the CFOP is listed with substituido "SIM"
};

// The lines, each "* ..." ended by a carriage return, in the order they are checked; empty
// when the product is consistent.
QString linhasinconsistencia(const DadosFiscais &d);

// The header shown above the lines: empty for the simplified regime (crt "1").
QString cabecalhoinconsistencia(const QString &crt);

// Whether the store's regime is the simplified one (crt "1"), whose report stops at the NCM:
// it then has no line for a missing PIS or COFINS, nor for any other field past the NCM.
bool regimesimplificado(const QString &crt);

// The CFOP as the CFOP table keys it: the first character, "." and the last three ("5.405").
QString cfopnormalizado(const QString &cfop);
