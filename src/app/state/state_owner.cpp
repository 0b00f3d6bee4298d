#include "state/state_owner.h"

#include "core/durable_file.h"
#include "core/secure_store.h"

QString StateOwner::failureMessage(const std::exception &error) const
{
    // The files' and the secure store's own texts are technical and in English.
    if (dynamic_cast<const SecureStoreException *>(&error) || dynamic_cast<const DurableFileException *>(&error))
        return state().strings().storageError();
    return QString::fromUtf8(kInvalidBootstrap);
}
