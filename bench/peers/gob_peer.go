// The Go peer of the gob benchmark: encodes and decodes the same server-component response as
// gob_bench.cpp with the standard library, a fresh encoder and decoder per operation (as the
// server and the browser use them), and reports operations per second as JSON.
package main

import (
	"bytes"
	"encoding/gob"
	"encoding/json"
	"fmt"
	"os"
	"strconv"
	"time"
)

type SNode struct {
	ID     int64
	Tag    string
	Text   string
	HTML   string
	Attrs  map[string]string
	Events []string
	Kids   []*SNode
}

type Response struct {
	State [][]byte
	Tree  *SNode
}

// sample is the workload: a root with 8 sections of 7 buttons each (65 nodes), two signals.
func sample() Response {
	root := &SNode{Tag: "div", Attrs: map[string]string{"class": "space-y-4 p-6"}}
	id := int64(0)
	for s := 0; s < 8; s++ {
		sec := &SNode{Tag: "section", Attrs: map[string]string{"class": "rounded-default border p-4", "id": fmt.Sprintf("s%d", s)}}
		for b := 0; b < 7; b++ {
			id++
			sec.Kids = append(sec.Kids, &SNode{ID: id, Tag: "button",
				Attrs:  map[string]string{"class": "inline-flex items-center rounded-default bg-primary px-3 py-1.5 text-sm text-white", "type": "button"},
				Events: []string{"click"},
				Kids:   []*SNode{{Tag: "", Text: fmt.Sprintf("Button %d.%d", s, b)}}})
		}
		root.Kids = append(root.Kids, sec)
	}
	return Response{State: [][]byte{[]byte("42"), []byte(`[{"T":1766200000000,"V":1},{"T":1766200000500,"V":2}]`)}, Tree: root}
}

func main() {
	seconds := 2.0
	if len(os.Args) > 1 {
		seconds, _ = strconv.ParseFloat(os.Args[1], 64)
	}
	resp := sample()
	var stream []byte
	encode := func() {
		var buf bytes.Buffer
		if err := gob.NewEncoder(&buf).Encode(&resp); err != nil {
			panic(err)
		}
		stream = buf.Bytes()
	}
	decode := func() {
		var out Response
		if err := gob.NewDecoder(bytes.NewReader(stream)).Decode(&out); err != nil {
			panic(err)
		}
	}
	rate := func(f func()) float64 {
		best := 0.0
		for round := 0; round < 5; round++ {
			start := time.Now()
			n := 0
			for time.Since(start).Seconds() < seconds/10 {
				f()
				n++
			}
			if r := float64(n) / time.Since(start).Seconds(); r > best {
				best = r
			}
		}
		return best
	}
	enc := rate(encode)
	dec := rate(decode)
	out, _ := json.Marshal(map[string]any{"encode_per_sec": enc, "decode_per_sec": dec, "bytes": len(stream)})
	fmt.Println(string(out))
}
