/*
 * Reads settings rows and answers for single columns of them, as text or as an on/off flag.
 * Loading and lookup treat trouble differently: a failed load raises or returns false with a
 * reason, while a lookup that fails gives empty text, which the flag tests take as off. The short
 * forms at the end pick a row held by geral and go through the same lookup.
 */
#include "parametros.h"

#include "dataset.h"
#include "erros.h"
#include "gravacao.h"
#include "sqltext.h"
#include "ugeral.h"

void abreparametrosusuario(Dataset &linha, const QString &tabela, const QString &usuario)
{
    try {
        // With several rows for one user, the lowest codigo is the one taken.
        linha.open(traduzsql("Select first 1 * from " + tabela +
                             " where USUARIO=" + quoted(usuario) + " order by codigo"));
    } catch (const ErroBanco &) {
        bool falta = false;
        try {
            falta = linha.conexao() && !existenobanco(*linha.conexao(), tabela);
        } catch (const std::exception &) {
            // the catalogue unread as well: the row's own failure is what is told
        }
        // The inner handler has ended by now, so this rethrows the ErroBanco of the open, even
        // when the catalogue check failed too and left falta false.
        if (!falta) throw;
        linha.close();
    }
}

bool releusuario(QString &falha)
{
    if (!geral) {
        falha = QStringLiteral("Sistema ainda está carregando");
        return false;
    }
    const QString usuario = geral->usuario_plugado;
    // All three rows are read into locals first, so a failure on the third leaves geral's rows as
    // they were, never a mix of old and new.
    Dataset linha(&geral->conexao);
    Dataset linha2(&geral->conexao);
    Dataset linha3(&geral->conexao);
    try {
        abreparametrosusuario(linha, QStringLiteral("PARAM"), usuario);
        abreparametrosusuario(linha2, QStringLiteral("param2"), usuario);
        abreparametrosusuario(linha3, QStringLiteral("PARAM3"), usuario);
    } catch (const std::exception &e) {
        falha = "Não foi possível ler novamente as configurações do usuário " + usuario + ": " +
                textoerro(e);
        return false;
    }
    // Only PARAM must have a row; a PARAM table missing from the database also ends here, its
    // dataset having been left closed.
    if (!temlinha(linha)) {
        falha = "O usuário " + usuario + " não está mais cadastrado neste caixa";
        return false;
    }
    geral->clientparam.copiaDe(linha);
    geral->clientparam2.copiaDe(linha2);
    geral->clientparam3.copiaDe(linha3);
    return true;
}

bool temlinha(const Dataset &linha)
{
    return linha.active() && !linha.isEmpty();
}

QString parametro(const Dataset &linha, const QString &campo)
{
    try {
        if (!temlinha(linha) || !linha.hasField(campo)) return {};
        return linha.fieldByName(campo).asString();
    } catch (const std::exception &) {
        return {};
    }
}

bool parametroligado(const Dataset &linha, const QString &campo)
{
    return parametro(linha, campo).trimmed().toUpper() == QLatin1String("TRUE");
}

bool parametroligadoexato(const Dataset &linha, const QString &campo)
{
    // "true " with a trailing blank is off here but on in parametroligado.
    return parametro(linha, campo).toUpper() == QLatin1String("TRUE");
}

QString param(const QString &campo)
{
    return geral ? parametro(geral->clientparam, campo) : QString();
}

QString param2(const QString &campo)
{
    return geral ? parametro(geral->clientparam2, campo) : QString();
}

QString param3(const QString &campo)
{
    return geral ? parametro(geral->clientparam3, campo) : QString();
}

bool ligadoparam(const QString &campo)
{
    return geral && parametroligado(geral->clientparam, campo);
}

bool ligadoparam2(const QString &campo)
{
    return geral && parametroligado(geral->clientparam2, campo);
}

QString dadoloja(const QString &campo)
{
    return geral ? parametro(geral->clientlojas, campo) : QString();
}
