#include "clonagem.h"

#include "dataset.h"
#include "erros.h"
#include "mensagens.h"
#include "numeracao.h"
#include "rotinas.h"
#include "sqltext.h"
#include "uaguarde.h"
#include "ugeral.h"

#include <QApplication>
#include <QDate>
#include <memory>

namespace {

void mostraerro(const QString &prefixo, const std::exception &e)
{
    erro(prefixo + "\r" + nomeclasse(e) + "\r" + textoerro(e));
}

// One value of the statement, written by the class of its column.
QString valorsqlcampo(ClasseColuna tipo, const Campo &campo, const QVariant &troca, bool trocado)
{
    const Campo valor = trocado ? Campo(campo.nome(), troca) : campo;
    const QString texto = valor.asString().trimmed();
    switch (tipo) {
    case ClasseColuna::Inteiro:
        return texto.isEmpty() ? QStringLiteral("0") : texto;
    case ClasseColuna::Decimal:
        return texto.isEmpty() ? QStringLiteral("0") : valor.asMoney().toSql();
    case ClasseColuna::Data: {
        const QDate d = valor.asDate();
        return d.isValid() ? quoted(databanco(d)) : QStringLiteral("null");
    }
    case ClasseColuna::Texto:
        break;
    }
    return quoted(valor.asString());
}

} // namespace

void clonaregistro(const QString &tabela,
                   const QString &sqlorigem,
                   QString &saida,
                   const QString &posta,
                   const QString &gerador,
                   const QString &campochave,
                   const QVariant &novovalor,
                   const QString &campotrocado,
                   const QString &sqldestino)
{
    Q_UNUSED(saida)
    if (!geral) return;
    Dataset &origem = geral->sqlclona1;
    Dataset &destino = geral->sqlclona2;
    try {
        origem.close();
        origem.open(sqlorigem);
        destino.close();
        destino.open(sqldestino);
    } catch (const std::exception &e) {
        mostraerro("1) Erro ao gravar registro clonado ", e);
        return;
    }
    // Row identities of the sale tables belong to one row only.
    const QString t = tabela.trimmed().toLower();
    const bool limpaidunico = t == "saidas" || t == "prodnota" || t == "tipovend";
    try {
        for (origem.first(); !origem.eof(); origem.next()) {
            destino.append();
            for (const QString &campo : origem.fieldNames())
                if (destino.hasField(campo))
                    destino.setField(campo, origem.fieldByName(campo).valor());
            if (!campotrocado.trimmed().isEmpty()) destino.setField(campotrocado, novovalor);
            if (limpaidunico && destino.hasField("idunico"))
                destino.setField("idunico", QVariant());
            if (!campochave.trimmed().isEmpty()) {
                // A copy without a number of its own is not a copy: key 0 would clash with
                // the next one and with any row the station already numbered 0.
                const int chave = Pgenerator(gerador);
                if (chave == 0) {
                    destino.cancel();
                    erro("2) Erro ao gravar registro clonado \rNão foi possível gerar o código "
                         "do registro (" + gerador.trimmed() + ").\rA cópia não foi gravada.");
                    return;
                }
                destino.setField(campochave, chave);
            }
            if (posta != "NAO") destino.post();
        }
    } catch (const std::exception &e) {
        // The copies posted before the failure stay.
        mostraerro("2) Erro ao gravar registro clonado ", e);
    }
}

bool exportatabela(Dataset &origem,
                   const QString &tabela,
                   const QString &sql,
                   QString &ultima,
                   const QString &gerador,
                   const QString &valortroca,
                   const QString &campotroca)
{
    if (!geral) return false;
    const QString nome = tabela.trimmed();
    const bool comgerador = !gerador.trimmed().isEmpty();
    const QString troca = campotroca.trimmed().toUpper();
    std::unique_ptr<Taguarde> espera;
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        espera = std::make_unique<Taguarde>();
        espera->setTexto("Exportando " + nome);
        espera->setProgresso(0);
        espera->show();
    }
    try {
        origem.close();
        origem.setSql(sql.toUpper());
        origem.open();
    } catch (...) {
        erro(QStringLiteral("Erro ao ler dados do servidor, possivelmente ele está fora de linha"));
        return false;
    }
    QStringList colunas;
    for (const QString &campo : origem.fieldNames()) {
        const QString c = campo.trimmed().toUpper();
        if (c == "CODIGO" && !comgerador) continue;
        colunas << c;
    }
    const QString cabeca = "insert into " + nome + "(" + colunas.join(',') + ") values(";
    geral->Listaclone.clear();
    const int total = origem.recordCount();
    int feitos = 0;
    for (origem.first(); !origem.eof(); origem.next()) {
        QStringList valores;
        for (int i = 0; i < origem.fieldCount(); ++i) {
            const Campo campo = origem.field(i);
            const QString c = campo.nome().trimmed().toUpper();
            if (c == "CODIGO" && !comgerador) continue;
            // The photo stays on the source station: the copy starts without one.
            if (c == "FOTO") {
                valores << QStringLiteral("null");
                continue;
            }
            const ClasseColuna tipo = classecoluna(origem.fieldType(i));
            if (c == "CODIGO") {
                // No statement with key 0: the list ends here, empty, and the caller stops.
                const int chave = Pgenerator(gerador);
                if (chave == 0) {
                    geral->Listaclone.clear();
                    origem.close();
                    erro("Erro ao exportar " + nome + ": não foi possível gerar o código (" +
                         gerador.trimmed() + ").");
                    return false;
                }
                valores << valorsqlcampo(tipo, campo, chave, true);
            } else
                valores << valorsqlcampo(tipo, campo, valortroca, !troca.isEmpty() && c == troca);
        }
        ultima = cabeca + valores.join(',') + ")";
        geral->Listaclone << ultima;
        if (espera) espera->setProgresso(++feitos, total);
    }
    origem.close();
    return true;
}
