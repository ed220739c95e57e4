#pragma once

#include <QString>
#include <QStringList>

class QComboBox;

// The consumption-tax reform: the CBS, state IBS and municipal IBS rates of a city, the
// classification codes (cClassTrib) of a reform CST, and two helpers that name the item a
// fiscal rejection refers to. Database work runs on the main connection, in queries of their
// own (never the shared datasets of geral).

// Loads geral's cbs_aliquota, ibsestadual_aliquota and ibsmunicipal_aliquota (percent) with
// the rates of the city: its state's CBS and IBS in estados, its own municipal IBS in cidades.
// All three are zero first; a Null rate reads as zero, and a city whose state has no rates
// gives zero CBS and state IBS without a word. A city cidades does not hold is told to the
// operator. A database failure raises ErroBanco ("Erro ao capturar alíquotas reforma
// tributária: " and the failure), the rates left zero. Item recording calls it while the
// cached CBS rate is zero, so in the normal case the rates are read once per run.
void capturaaliquotasreforma(const QString &codcidade);

// The text of the first match of the regular expression (Perl syntax) in the text; empty when
// nothing matches or the pattern is not valid. Never reports, never raises.
QString extraiexpressao(const QString &texto, const QString &padrao);

// "code - description" of item nitem of recorded sale numero (prodnota); empty for item 0,
// for an item the sale does not hold and on any failure. Never reports, never raises.
QString descricaoitemnota(int numero, int nitem);

// The classification codes of a reform CST, one line each ("000001 - description"), in code
// order; a CST shorter than three characters has none. Raises ErroBanco on a database failure.
QStringList listacclastrib(const QString &cst);

// The reform CSTs the product registration offers: a single blank first (no CST), then the
// eighteen codes with their names.
QStringList listacstibscbs();

// Refills the classification combo box with the codes of the CST, keeping the choice when it
// is still offered (no choice otherwise). Raises as listacclastrib does, the box untouched.
void carregacclastrib(const QString &cst, QComboBox &combo);
