#pragma once

#include "platform/bucket/clientebucket.h"

#include <QString>

// The object store the test script starts (s3rver) for the bucket tests, which skip without it.

// Whether the script started it.
bool temarmazem();
// The "servicos.ini" section that points the bucket routines at it, with the access key given.
QString secaoarmazem(const QString &chave = qEnvironmentVariable("BALCORA_S3_CHAVE"));
// A client of its own, to see what the routines left there.
ClienteBucket armazem();
