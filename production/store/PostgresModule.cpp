// The loadable PostgreSQL module: its one exported symbol hands the
// program the table it checks and calls.
#include "production/store/PostgresDatabase.h"
#include "production/store/PostgresPlugin.h"

extern "C" __attribute__((visibility("default"))) const tovrin::ModuleHeader*
tovrin_store_postgresql_module() {
    static const tovrin::production::store::PostgresModuleTable table{
        {tovrin::production::store::kPostgresModuleInterface, TOVRIN_VERSION},
        &tovrin::production::store::OpenPostgresDatabase};
    return &table.header;
}
