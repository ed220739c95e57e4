/*
 * Alternates between the entry dialog and a confirmation until one of them settles the matter; the
 * caller's text is written only at the two exits.
 */
#include "doctocartao.h"

#include "core/mensagens.h"
#include "core/upega.h"

void digitadoctocartao(QString &documento)
{
    for (;;) {
        QString digitado;
        digitavalor(QStringLiteral("Digite o Nº do Docto da transação do cartão"),
                    QStringLiteral("TEXTO"), true, digitado, {}, 0, 15);
        // Trimmed before the test, so blanks alone count as nothing typed.
        digitado = digitado.trimmed();
        if (!digitado.isEmpty() && digitado != QLatin1String("CANCELA")) {
            documento = digitado;
            return;
        }
        // The number goes on the receipt the customer signs: it is skipped only on purpose.
        QString resposta;
        pergunta({},
                 QStringLiteral("Tem certeza que não quer digitar o nº do docto da transação "
                                "com cartão? "),
                 1, resposta);
        // Any answer but "SIM" leads back to the entry.
        if (resposta == QLatin1String("SIM")) {
            documento.clear();
            return;
        }
    }
}
