#!/usr/bin/env bash
# bench/slurm.sh [build dir]
# Runs velmora-encode as a Slurm job array of three shares over a small collection, on a
# one-machine Slurm set up for the run, and checks that the shares together give what one
# run over the whole collection gives. Run by hand, as root (or with sudo); not a timing.
#
# It installs Slurm and munge from Debian's packages when they are missing, starts munged,
# slurmctld and slurmd with a configuration of its own in a scratch folder (the system's
# Slurm configuration is neither read nor changed), submits the array, waits for it,
# compares the results and stops the daemons it started.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
program=$build/bin/velmora-encode
[ -x "$program" ] || { echo "no $program: build the release tree first" >&2; exit 1; }

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
as_munge() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u munge -- "$@"; else sudo -u munge "$@"; fi
}
packages=(slurmctld slurmd slurm-client munge jq sox)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "slurm: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

work=$(mktemp -d /tmp/velmora-slurm.XXXXXX)
chmod 755 "$work"
pids=()
stop() {
  for pid in "${pids[@]}"; do "${sudo_cmd[@]}" kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    while "${sudo_cmd[@]}" kill -0 "$pid" 2>/dev/null; do sleep 0.2; done
  done
  rm -rf "$work"
}
trap stop EXIT

# munge: a key of this run's own, and the daemon on a socket in the scratch folder.
mkdir -p "$work/munge"
"${sudo_cmd[@]}" chown munge:munge "$work/munge"
as_munge mungekey --create --keyfile="$work/munge/munge.key"
as_munge munged --key-file="$work/munge/munge.key" --socket="$work/munge/socket" \
  --pid-file="$work/munge/munged.pid" --log-file="$work/munge/munged.log" --seed-file="$work/munge/seed"
pids+=("$(cat "$work/munge/munged.pid")")

node=$(hostname -s)
cpus=$(nproc)
mkdir -p "$work/state" "$work/spool" "$work/log"
cat >"$work/slurm.conf" <<CONF
ClusterName=velmora-bench
SlurmctldHost=$node
SlurmUser=root
SlurmdUser=root
SlurmctldPort=16817
SlurmdPort=16818
AuthType=auth/munge
AuthInfo=socket=$work/munge/socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
ReturnToService=2
NodeName=$node CPUs=$cpus State=UNKNOWN
PartitionName=bench Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$work/slurm.conf

"${sudo_cmd[@]}" env SLURM_CONF="$SLURM_CONF" slurmctld
until [ -s "$work/slurmctld.pid" ]; do sleep 0.2; done
pids+=("$(cat "$work/slurmctld.pid")")
"${sudo_cmd[@]}" env SLURM_CONF="$SLURM_CONF" slurmd
until [ -s "$work/slurmd.pid" ]; do sleep 0.2; done
pids+=("$(cat "$work/slurmd.pid")")
for _ in $(seq 1 100); do
  sinfo -h -o '%t' 2>/dev/null | grep -qE '^(idle|mix|alloc)' && break
  sleep 0.3
done
echo "slurm: up on $node with $cpus processors"
sinfo

# The collection: five albums of three short files and two loose files, in FLAC and WAV.
collection=$work/collection
for album in "Alpha/One" "Alpha/Two" "Beta" "Gamma/Live 1999" "Delta"; do
  mkdir -p "$collection/$album"
  for track in 1 2 3; do
    sox -n -r 44100 -c 2 -b 16 "$collection/$album/0$track Track.flac" \
      synth 4 sine $((200 + 50 * track)) pinknoise vol 0.3
  done
done
sox -n -r 44100 -c 1 -b 16 "$collection/loose.wav" synth 3 sine 440
sox -n -r 22050 -c 2 -b 16 "$collection/second loose.wav" synth 3 sine 660
files=$(find "$collection" -type f | wc -l)

# The job array: share K of 3 per task, one shared output folder, one manifest per share.
cat >"$work/convert.sh" <<JOB
#!/bin/bash
#SBATCH --job-name=velmora
#SBATCH --array=1-3
#SBATCH --cpus-per-task=1
#SBATCH --output=$work/log/share-%a.log
set -euo pipefail
exec "$program" -r -j 1 --replaygain-album \\
  --shard "\$SLURM_ARRAY_TASK_ID/\$SLURM_ARRAY_TASK_COUNT" \\
  --manifest "$work/manifests/share-\$SLURM_ARRAY_TASK_ID.jsonl" \\
  "$collection" -o "$work/shares"
JOB
mkdir -p "$work/manifests"
echo "slurm: submitting three shares over $files files"
sbatch --wait "$work/convert.sh" || { cat "$work"/log/share-*.log; exit 1; }
for k in 1 2 3; do
  echo "--- share $k"
  cat "$work/log/share-$k.log"
done

echo "slurm: one run over the whole collection, for comparison"
"$program" -r -j "$cpus" --replaygain-album "$collection" -o "$work/whole" >/dev/null

status=0
if diff -r "$work/whole" "$work/shares" >/dev/null; then
  echo "check: the three shares wrote the same files, byte for byte, as one run ($(find "$work/shares" -type f | wc -l) MP3 files)"
else
  echo "check FAILED: the shares differ from one run:"; diff -rq "$work/whole" "$work/shares" || true
  status=1
fi
listed=$(jq -r .source "$work"/manifests/share-*.jsonl | sort)
if [ "$(uniq -d <<<"$listed")" = "" ] && [ "$listed" = "$(find "$collection" -type f | sort)" ]; then
  echo "check: the manifests list every one of the $files files exactly once"
else
  echo "check FAILED: the manifests do not list every file exactly once"; status=1
fi
for k in 1 2 3; do
  echo "share $k: $(jq -r '.outcome' "$work/manifests/share-$k.jsonl" | sort | uniq -c | tr '\n' ' ')" \
       "folders: $(jq -r '.source' "$work/manifests/share-$k.jsonl" | xargs -d '\n' -n 1 dirname | sort -u |
                  sed "s|^$collection/\\?||; s|^\$|.|" | tr '\n' ',' | sed 's/,$//')"
done
echo "slurm: stopping"
exit $status
