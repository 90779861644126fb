# Turns the system-call trace of a benchmark session (strace -y -s 4096) into
# the floor's steps (see floor.c): the record reads on the files of the
# session's folder `work`, one listing per free-space call, the transcript as
# the program wrote it, and each group file it wrote, under its final name.
#   awk -v work=FOLDER -f steps.awk TRACE
function firstFd(line,    s) {
    s = line
    sub(/^[a-z0-9_]+\(/, "", s)
    sub(/[^0-9].*/, "", s)
    return s
}
function returned(line,    s) {
    s = line
    sub(/.*\) += /, "", s)
    sub(/[^0-9-].*/, "", s)
    return s
}
# The name of a file directly in the session's folder, or "".
function local(path,    rest) {
    if (index(path, work "/") != 1) return ""
    rest = substr(path, length(work) + 2)
    return index(rest, "/") ? "" : rest
}
function basename(path) {
    sub(/.*\//, "", path)
    return path
}
# An unnamed file in the folder, named by the linkat below.
/^openat\(/ && /O_TMPFILE/ {
    if (!index($0, "\"" work "\"") || !match($0, /= [0-9]+</)) next
    fd = substr($0, RSTART + 2, RLENGTH - 3)
    delete reading[fd]; delete pending[fd]; delete written[fd]
    output[fd] = "(unnamed)"
    next
}
/^openat\(/ {
    if ($0 ~ /O_DIRECTORY/ || !match($0, /= [0-9]+<[^>]*>$/)) next
    opened = substr($0, RSTART + 2, RLENGTH - 3)
    fd = opened; sub(/<.*/, "", fd)
    name = local(substr(opened, index(opened, "<") + 1))
    delete reading[fd]; delete output[fd]; delete pending[fd]; delete written[fd]
    if (name == "") next
    if ($0 ~ /O_WRONLY|O_CREAT/) output[fd] = name
    else pending[fd] = name
    next
}
/^pread64\(/ {
    fd = firstFd($0)
    if (fd in pending) { print "o", fd, pending[fd]; reading[fd] = 1; delete pending[fd] }
    if (!(fd in reading)) next
    if (!match($0, /, [0-9]+, [0-9]+\) += [0-9-]+$/)) next
    split(substr($0, RSTART + 2), numbers, /[,)] */)
    print "r", fd, numbers[2] + 0, numbers[1] + 0
    next
}
/^(write|pwrite64)\(/ {
    fd = firstFd($0)
    if (fd == 1) print "t", returned($0)
    else if (fd in output) written[fd] = 1
    next
}
/^close\(/ {
    fd = firstFd($0)
    if (fd in reading) print "c", fd
    if (fd in written) {
        # A temporary file gets its name from the rename that follows.
        if (substr(output[fd], 1, 1) == ".") temporary[output[fd]] = 1
        else print "g", output[fd]
    }
    delete reading[fd]; delete output[fd]; delete pending[fd]; delete written[fd]
    next
}
/^linkat\(/ {
    if (!match($0, /"\/proc\/self\/fd\/[0-9]+"/)) next
    fd = substr($0, RSTART + 15, RLENGTH - 16)
    line = substr($0, RSTART + RLENGTH)
    if ((fd in output) && match(line, /"[^"]*"/)) output[fd] = basename(substr(line, RSTART + 1, RLENGTH - 2))
    next
}
/^rename(at|at2)?\(/ {
    count = 0
    line = $0
    while (match(line, /"[^"]*"/)) {
        names[++count] = substr(line, RSTART + 1, RLENGTH - 2)
        line = substr(line, RSTART + RLENGTH)
    }
    if (count >= 2 && (basename(names[1]) in temporary)) {
        delete temporary[basename(names[1])]
        print "g", basename(names[2])
    }
    next
}
/^(statfs|fstatfs|statvfs)\(/ { print "l" }
