// ReadEnterpriseName reads through the private-profile call; the profile read cache makes a
// storm of traps from one enterprise cost two file status checks a trap, and a change to the
// database is still seen by the next trap.
#include "trapreceive/enterprise_names.h"

#include "database/local_database.h"

void ReadEnterpriseName(LPCSTR number, LPSTR name, int size)
{
    if (!name || size <= 0)
        return;
    GetPrivateProfileString(kv::database::kEnterprises, number, kv::database::kDefaultEnterpriseName, name, size,
                            kv::database::kFileName);
}
