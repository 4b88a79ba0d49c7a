/* User-defined functions that the test server loads from its plugin folder, so that the function
   editor's tests can create, replace and rename functions that really exist: twudf_one(n) answers
   n + 1 and twudf_two(n) answers n + 2 for an integer n, NULL for NULL. */
#include <mysql.h>
#include <string.h>

static my_bool check_args(UDF_INIT *initid, UDF_ARGS *args, char *message)
{
    if (args->arg_count != 1) {
        strcpy(message, "the function takes one argument");
        return 1;
    }
    args->arg_type[0] = INT_RESULT;
    initid->maybe_null = 1;
    return 0;
}

static long long add(UDF_ARGS *args, char *is_null, long long n)
{
    if (!args->args[0]) {
        *is_null = 1;
        return 0;
    }
    return *(long long *)args->args[0] + n;
}

my_bool twudf_one_init(UDF_INIT *initid, UDF_ARGS *args, char *message)
{
    return check_args(initid, args, message);
}

long long twudf_one(UDF_INIT *initid, UDF_ARGS *args, char *is_null, char *error)
{
    (void)initid;
    (void)error;
    return add(args, is_null, 1);
}

my_bool twudf_two_init(UDF_INIT *initid, UDF_ARGS *args, char *message)
{
    return check_args(initid, args, message);
}

long long twudf_two(UDF_INIT *initid, UDF_ARGS *args, char *is_null, char *error)
{
    (void)initid;
    (void)error;
    return add(args, is_null, 2);
}
