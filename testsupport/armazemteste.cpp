/*
 * Reads the object store's address, key and secret from the environment at each call; a variable
 * that is missing gives empty text, and an empty address counts as no store.
 */
#include "armazemteste.h"

bool temarmazem()
{
    return !qEnvironmentVariableIsEmpty("BALCORA_S3_ENDERECO");
}

QString secaoarmazem(const QString &chave)
{
    return "[BUCKET]\r\nendereco=" + qEnvironmentVariable("BALCORA_S3_ENDERECO") +
           "\r\nchaveacesso=" + chave +
           "\r\nchavesecreta=" + qEnvironmentVariable("BALCORA_S3_SEGREDO") + "\r\n";
}

ClienteBucket armazem()
{
    ConfiguracaoBucket c;
    c.endereco = qEnvironmentVariable("BALCORA_S3_ENDERECO");
    c.chaveacesso = qEnvironmentVariable("BALCORA_S3_CHAVE");
    c.chavesecreta = qEnvironmentVariable("BALCORA_S3_SEGREDO");
    return ClienteBucket(c);
}
