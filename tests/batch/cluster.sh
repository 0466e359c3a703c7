#!/bin/sh
# cluster.sh BATCH TEMPLATE: a sweep as a Slurm job array on a one-node
# cluster started here, compared with the same sweep run locally.
#
# Starts munged (with a key made for the run), slurmctld and slurmd in the
# foreground from a slurm.conf written for this machine (its CPUs and
# memory, free ports, no accounting), every file of theirs in one temporary
# folder; submits six spirals with `volutor-batch sweep --slurm DIR --submit`,
# waits for the array and its collect step, runs a task that failed again
# alone, and compares the summary and every file with a local sweep. Every daemon it started is stopped, also
# when a step fails. A daemon that cannot start fails the test with its log:
# the cluster run is part of `make test`, never skipped. Runs as root, as CI
# does (the daemons run as root here; tasks run as the submitting user).
set -eu
batch=$(readlink -f "$1")
template=$(readlink -f "$2")

fail() {
    echo "cluster.sh: $*" >&2
    exit 1
}
[ "$(id -u)" -eq 0 ] || fail "needs root to start munged, slurmctld and slurmd (run it as root, as CI does)"
for program in mungekey munged munge slurmctld slurmd sbatch squeue sinfo; do
    command -v "$program" >/dev/null 2>&1 ||
        fail "$program is not installed: scripts/install-deps.sh installs munge, slurmctld, slurmd and slurm-client"
done

work=$(mktemp -d /tmp/volutor-cluster.XXXXXX)
chmod 755 "$work"
pids=""
stop_daemons() {
    status=$?
    trap - EXIT INT TERM HUP
    for pid in $pids; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in $pids; do
        tries=0
        while kill -0 "$pid" 2>/dev/null && [ "$tries" -lt 100 ]; do
            sleep 0.1
            tries=$((tries + 1))
        done
        kill -9 "$pid" 2>/dev/null || true
    done
    if [ "$status" -ne 0 ]; then
        for log in "$work"/*.log "$work"/job/logs/*.log; do
            [ -f "$log" ] || continue
            echo "---- $log (last lines)" >&2
            tail -n 15 "$log" >&2
        done
    fi
    rm -rf "$work"
    exit "$status"
}
trap stop_daemons EXIT
trap 'exit 130' INT TERM HUP

# Waits until the command succeeds, failing when the daemon whose pid is
# given stops or after many tries: a bound on a hang, not on speed.
wait_for() {
    what=$1
    pid=$2
    shift 2
    tries=0
    until "$@" >/dev/null 2>&1; do
        kill -0 "$pid" 2>/dev/null || fail "$what stopped while starting"
        tries=$((tries + 1))
        [ "$tries" -lt 1200 ] || fail "$what did not start"
        sleep 0.25
    done
}

# Two free TCP ports in a row, from the listening sockets the kernel lists.
listening=$(cat /proc/net/tcp /proc/net/tcp6 2>/dev/null | awk '$4 == "0A" { split($2, a, ":"); print a[2] }')
port=$((20000 + $$ % 20000))
while echo "$listening" | grep -qix -e "$(printf '%04X' "$port")" -e "$(printf '%04X' $((port + 1)))"; do
    port=$((port + 2))
done

mkdir -m 700 "$work/munge"
mkdir "$work/state" "$work/spool"
mungekey --create --keyfile="$work/munge/munge.key" >"$work/mungekey.log" 2>&1 || fail "mungekey: $(cat "$work/mungekey.log")"
socket="$work/munge/socket"
munged --foreground --force --key-file="$work/munge/munge.key" --socket="$socket" \
    --pid-file="$work/munge/munged.pid" --log-file="$work/munged.log" --seed-file="$work/munge/seed" \
    >"$work/munged.out.log" 2>&1 &
pids="$!"
wait_for munged "$!" munge --socket="$socket" --no-input

cpus=$(nproc)
memory=$(slurmd -C | sed -n 's/.*RealMemory=\([0-9]*\).*/\1/p')
[ -n "$memory" ] || fail "slurmd -C did not say the memory of this machine"
export SLURM_CONF="$work/slurm.conf"
cat >"$SLURM_CONF" <<EOF
ClusterName=volutor
SlurmctldHost=localhost
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$port
SlurmdPort=$((port + 1))
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
ReturnToService=2
NodeName=localhost NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=volutor Nodes=localhost Default=YES MaxTime=INFINITE State=UP
EOF

slurmctld -D -f "$SLURM_CONF" >"$work/slurmctld.out.log" 2>&1 &
slurmctld=$!
pids="$pids $slurmctld"
wait_for slurmctld "$slurmctld" scontrol ping
slurmd -D -N localhost -f "$SLURM_CONF" >"$work/slurmd.out.log" 2>&1 &
slurmd=$!
pids="$pids $slurmd"
node_idle() {
    sinfo --noheader --nodes=localhost --format=%t | grep -q '^idle'
}
wait_for slurmd "$slurmd" node_idle

# The same six spirals (one refused by the checks) here and as a job array,
# each in a folder of its own, under the same relative names.
sweep() {
    "$batch" sweep --template "$template" --shape nsided --sides 8 --turns 1.5,2,2.3 --radius 40:60:20 \
        --output 'lib/oct_N{turns}_r{radius}.son' --summary lib/summary.csv "$@"
}
mkdir "$work/local" "$work/cluster"
(cd "$work/local" && sweep -j 2 >local.out 2>local.err) || fail "the local sweep failed: $(cat "$work/local/local.err")"
mkdir -p "$work/cluster/lib/oct_N1.5_r60.son"
(cd "$work/cluster" && sweep --slurm "$work/job" --submit -j 2 --slurm-option --job-name=volutor-test \
    >submit.out 2>submit.err) || fail "the job folder was not submitted: $(cat "$work/cluster/submit.err")"
job=$(cat "$work/cluster/submit.out")
echo "cluster.sh: submitted job array $job ($(sed -n 's/.*array=//p' "$work/job/job.sh"))"

# The array and its collect step leave the queue when they end.
queued() {
    [ -n "$(squeue --noheader --format=%i)" ]
}
tries=0
while queued; do
    kill -0 "$slurmd" 2>/dev/null || fail "slurmd stopped while the job ran"
    kill -0 "$slurmctld" 2>/dev/null || fail "slurmctld stopped while the job ran"
    case $(sinfo --noheader --nodes=localhost --format=%t) in
        down* | drain* | inval* | fail*) fail "the node cannot run the job: $(sinfo --list-reasons)" ;;
    esac
    tries=$((tries + 1))
    [ "$tries" -lt 2400 ] || fail "the job array did not end: $(squeue)"
    sleep 0.25
done

# Task 1 failed (its project's name was a folder) and the collect step
# said so; once the cause is gone, the task runs again alone.
! "$batch" sweep --status "$work/job" >"$work/status.log" || fail "every task done, though task 1 cannot write"
grep -q '^done 5 0,2-5$' "$work/status.log" && grep -q '^failed 1 1$' "$work/status.log" ||
    fail "unexpected status: $(cat "$work/status.log")"
grep -q '^1.5,8,60,lib/oct_N1.5_r60.son,failed,' "$work/cluster/lib/summary.csv" ||
    fail "the collected summary does not list task 1 as failed: $(cat "$work/cluster/lib/summary.csv")"
rmdir "$work/cluster/lib/oct_N1.5_r60.son"
(cd "$work/cluster" && sbatch --wait --array=1 "$work/job/job.sh" >rerun.out 2>&1) ||
    fail "task 1 did not run again: $(cat "$work/cluster/rerun.out" "$work"/job/logs/*_1.log)"
"$batch" sweep --status "$work/job" >"$work/status.log" || fail "not every task is done: $(cat "$work/status.log")"
grep -q '^done 6 0-5$' "$work/status.log" || fail "unexpected status: $(cat "$work/status.log")"
(cd "$work/cluster" && "$batch" sweep --collect "$work/job" >collect.out 2>collect.err) ||
    fail "collect after the re-run: $(cat "$work/cluster/collect.err")"
cmp "$work/local/lib/summary.csv" "$work/cluster/lib/summary.csv" ||
    fail "the collected summary differs from the local sweep's: $(diff "$work/local/lib/summary.csv" "$work/cluster/lib/summary.csv")"
count=0
for file in "$work"/local/lib/*.son; do
    cmp "$file" "$work/cluster/lib/$(basename "$file")" || fail "$(basename "$file") differs"
    count=$((count + 1))
done
[ "$count" -eq 4 ] || fail "$count projects written, not 4"
echo "cluster.sh: 6 tasks on Slurm, a failed one run again alone, give the local sweep's summary and files"
