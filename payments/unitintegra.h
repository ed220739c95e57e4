#pragma once

#include <QString>

// The cloud bucket where the store's fiscal XML and certificates are kept. This till has no
// bucket yet: the downloads find nothing and the uploads answer their error text, so every
// caller takes its path for a bucket that does not answer.

// Downloads the object folder + "/" + the name in lower case of the bucket into the local
// file. Result "OK", "Não encontrei o arquivo no Bucket", or "Erro: Não achei o arquivo no
// Bucket " + the failure.
void baixadobucket(const QString &bucket,
                   const QString &pasta,
                   const QString &arquivo,
                   QString &resultado,
                   const QString &arquivolocal);

// Downloads a fiscal XML of the store (by access key or event id) into c:\duvela\nfe\: the
// local file name, or an error text that is no file name.
void baixaxmldobucket(const QString &cnpj, const QString &id, QString &resultado);

// Uploads the local XML file as the CNPJ digits + "/" + its name in lower case: "OK", or a text
// beginning "1) Erro ao gravar a nota fiscal: ", "2) Erro no upload da nota " or "3) Erro ao
// gravar a nota fiscal: ".
void gravanobucket(const QString &cnpj, const QString &arquivo, QString &resultado);
