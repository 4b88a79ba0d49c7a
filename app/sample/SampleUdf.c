/* The user-defined function of the sample server: sample_double(n) answers 2 * n for an integer
   n, NULL for NULL. A server loads it from its plugin folder with
   CREATE FUNCTION sample_double RETURNS INTEGER SONAME 'tidewell_sample_udf.so'. */
#include <mysql.h>
#include <string.h>

my_bool sample_double_init(UDF_INIT *initid, UDF_ARGS *args, char *message)
{
    if (args->arg_count != 1) {
        strcpy(message, "sample_double takes one argument");
        return 1;
    }
    args->arg_type[0] = INT_RESULT;
    initid->maybe_null = 1;
    return 0;
}

long long sample_double(UDF_INIT *initid, UDF_ARGS *args, char *is_null, char *error)
{
    (void)initid;
    (void)error;
    if (!args->args[0]) {
        *is_null = 1;
        return 0;
    }
    return 2 * *(long long *)args->args[0];
}
