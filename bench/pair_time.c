/* pair_time: times commands side by side, in turn: every round runs each
 * command once, the first of the round moving on by one each time, so that
 * a disturbance from other jobs falls on all of them alike and none always
 * runs first. bench/run.sh times everything with it; it takes the hyperfine
 * options that bench/run.sh uses and writes hyperfine's CSV summary:
 *
 *   pair_time [-N] [--warmup W] [--runs R] [--export-csv FILE]
 *             [--output FILE] [--prepare CMD] [-i] [-L NAME V1,V2,...]
 *             [-n NAME] COMMAND...
 *
 * A command is split at blanks and run without a shell (as hyperfine -N);
 * with -L each command is run once per value, {NAME} replaced by it. Its
 * standard output goes to --output (default /dev/null), its standard input
 * and error are /dev/null. --prepare's command runs, by /bin/sh and not
 * timed, before every run. A non-zero exit status stops everything unless
 * -i is given. Benchmarks only; POSIX. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { COMMANDS_MAX = 32, RUNS_MAX = 1000, ARGS_MAX = 64, TEXT_MAX = 4096 };

struct Command {
    char name[TEXT_MAX];
    char text[TEXT_MAX];
    char parameter[TEXT_MAX];
    double wall[RUNS_MAX], user[RUNS_MAX], system[RUNS_MAX];
};

static struct Command commands[COMMANDS_MAX];
static int command_count;
static const char *output_path = "/dev/null";
static const char *prepare;
static int ignore_failure;

static double seconds(const struct timespec *t)
{
    return (double)t->tv_sec + (double)t->tv_nsec / 1e9;
}

static double tv_seconds(const struct timeval *t)
{
    return (double)t->tv_sec + (double)t->tv_usec / 1e6;
}

/* Runs one command once; its wall, user and system (kernel) seconds. */
static void run_once(struct Command *c, double *wall, double *user, double *kernel)
{
    char words[TEXT_MAX];
    char *argv[ARGS_MAX + 1];
    int argc = 0;
    if (prepare != NULL && system(prepare) != 0) {
        fprintf(stderr, "pair_time: '%s' failed\n", prepare);
        exit(1);
    }
    strcpy(words, c->text);
    for (char *w = strtok(words, " \t"); w != NULL && argc < ARGS_MAX; w = strtok(NULL, " \t"))
        argv[argc++] = w;
    argv[argc] = NULL;
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(output_path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int err = open("/dev/null", O_WRONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execvp(argv[0], argv);
        _exit(127);
    }
    int status;
    struct rusage usage;
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    if (!ignore_failure && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        fprintf(stderr, "pair_time: '%s' failed (status %d); -i to go on\n", c->text,
                WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        exit(1);
    }
    *wall = seconds(&end) - seconds(&start);
    *user = tv_seconds(&usage.ru_utime);
    *kernel = tv_seconds(&usage.ru_stime);
}

static int by_value(const void *a, const void *b)
{
    double x = *(const double *)a, y = *(const double *)b;
    return x < y ? -1 : x > y;
}

static double mean(const double *v, int n)
{
    double sum = 0;
    for (int i = 0; i < n; i++)
        sum += v[i];
    return sum / n;
}

/* Adds a command, once per -L value when there is one. */
static void add_command(const char *name, const char *text, const char *parameter,
                        const char *values)
{
    char list[TEXT_MAX];
    snprintf(list, sizeof list, "%s", values != NULL ? values : "");
    char *save = NULL;
    char *value = values != NULL ? strtok_r(list, ",", &save) : list;
    for (; value != NULL; value = values != NULL ? strtok_r(NULL, ",", &save) : NULL) {
        if (command_count == COMMANDS_MAX) {
            fprintf(stderr, "pair_time: at most %d commands\n", COMMANDS_MAX);
            exit(2);
        }
        struct Command *c = &commands[command_count++];
        char marker[TEXT_MAX + 2];
        snprintf(marker, sizeof marker, "{%s}", parameter != NULL ? parameter : "");
        const char *at = values != NULL ? strstr(text, marker) : NULL;
        int n = at != NULL ? snprintf(c->text, sizeof c->text, "%.*s%s%s", (int)(at - text), text,
                                      value, at + strlen(marker))
                           : snprintf(c->text, sizeof c->text, "%s", text);
        if (n < 0 || n >= (int)sizeof c->text) {
            fprintf(stderr, "pair_time: command too long\n");
            exit(2);
        }
        if (name != NULL)
            snprintf(c->name, sizeof c->name, "%s", name);
        else
            memcpy(c->name, c->text, sizeof c->name);
        snprintf(c->parameter, sizeof c->parameter, "%s", values != NULL ? value : "");
        if (values == NULL)
            break;
    }
}

int main(int argc, char **argv)
{
    int warmup = 0, runs = 10;
    const char *csv = NULL, *name = NULL, *parameter = NULL, *values = NULL;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        const char *next = i + 1 < argc ? argv[i + 1] : NULL;
        if (strcmp(a, "-N") == 0) {
            /* no shell: always so */
        } else if (strcmp(a, "-i") == 0) {
            ignore_failure = 1;
        } else if (strcmp(a, "--warmup") == 0 && next != NULL) {
            warmup = atoi(argv[++i]);
        } else if (strcmp(a, "--runs") == 0 && next != NULL) {
            runs = atoi(argv[++i]);
        } else if (strcmp(a, "--export-csv") == 0 && next != NULL) {
            csv = argv[++i];
        } else if (strncmp(a, "--output=", 9) == 0) {
            output_path = a + 9;
        } else if (strcmp(a, "--output") == 0 && next != NULL) {
            output_path = argv[++i];
        } else if (strcmp(a, "--prepare") == 0 && next != NULL) {
            prepare = argv[++i];
        } else if (strcmp(a, "-n") == 0 && next != NULL) {
            name = argv[++i];
        } else if (strcmp(a, "-L") == 0 && i + 2 < argc) {
            parameter = argv[++i];
            values = argv[++i];
        } else {
            add_command(name, a, parameter, values);
            name = NULL;
        }
    }
    if (command_count == 0 || runs < 1 || runs > RUNS_MAX) {
        fprintf(stderr, "usage: pair_time [--warmup W] [--runs R (1..%d)] [--export-csv FILE] "
                        "[--output FILE] [--prepare CMD] [-i] [-L NAME VALUES] [-n NAME] COMMAND...\n",
                RUNS_MAX);
        return 2;
    }
    for (int round = -warmup; round < runs; round++) {
        for (int k = 0; k < command_count; k++) {
            int pick = ((round < 0 ? -round : round) + k) % command_count;
            struct Command *c = &commands[pick];
            double wall, user, kernel;
            run_once(c, &wall, &user, &kernel);
            if (round >= 0) {
                c->wall[round] = wall;
                c->user[round] = user;
                c->system[round] = kernel;
            }
        }
    }
    FILE *out = csv != NULL ? fopen(csv, "w") : NULL;
    if (out != NULL)
        fprintf(out, "command,mean,stddev,median,user,system,min,max%s%s\n",
                parameter != NULL ? ",parameter_" : "", parameter != NULL ? parameter : "");
    for (int k = 0; k < command_count; k++) {
        struct Command *c = &commands[k];
        double sorted[RUNS_MAX];
        memcpy(sorted, c->wall, sizeof(double) * (size_t)runs);
        qsort(sorted, (size_t)runs, sizeof(double), by_value);
        double m = mean(c->wall, runs), var = 0;
        for (int i = 0; i < runs; i++)
            var += (c->wall[i] - m) * (c->wall[i] - m);
        double stddev = runs > 1 ? sqrt(var / (runs - 1)) : 0;
        double median = runs % 2 ? sorted[runs / 2] : (sorted[runs / 2 - 1] + sorted[runs / 2]) / 2;
        printf("%-20s median %9.2f ms  min %9.2f ms  max %9.2f ms\n", c->name, 1000 * median,
               1000 * sorted[0], 1000 * sorted[runs - 1]);
        if (out != NULL) {
            fprintf(out, "%s,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f", c->name, m, stddev, median,
                    mean(c->user, runs), mean(c->system, runs), sorted[0], sorted[runs - 1]);
            if (parameter != NULL)
                fprintf(out, ",%s", c->parameter);
            fprintf(out, "\n");
        }
    }
    if (out != NULL && fclose(out) != 0)
        return 1;
    return 0;
}
