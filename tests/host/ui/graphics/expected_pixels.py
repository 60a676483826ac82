#!/usr/bin/env python3
# Works out the expected pixels of UIUtilsTexturesTest.cpp's tables apart from the C++ code: the bilinear
# resampling and the rotation written out step by step in float32 arithmetic (every operation rounded to
# float32, as C++ floats are; sine and cosine correctly rounded). Prints the pictures; run it after
# changing a fixture and paste what it prints.
import math, struct
def f32(x): return struct.unpack('f', struct.pack('f', float(x)))[0]

def pic2x2():
    # bottom row first
    return 2, 2, [(255,0,0,255),(0,255,0,255),(0,0,255,255),(255,255,255,0)]
def pic3x5():
    W,H=3,5
    px=[]
    for y in range(H):
        for x in range(W):
            px.append((x*100, y*60, 255-x*40-y*20, 255-y*30))
    return W,H,px

def getf(px,W,x,y):
    return [f32(f32(c)/f32(255)) for c in px[y*W+x]]

def resample(W,H,px,nw,nh,stepX,stepY):
    out=[]
    for y in range(nh):
        sy = f32(f32(stepY)*f32(y))
        y0 = min(H-1, int(math.floor(sy))); y1=min(H-1,y0+1)
        fy = f32(sy - f32(y0))
        for x in range(nw):
            sx = f32(f32(stepX)*f32(x))
            x0 = min(W-1, int(math.floor(sx))); x1=min(W-1,x0+1)
            fx = f32(sx - f32(x0))
            a=getf(px,W,x0,y0); b=getf(px,W,x1,y0); c=getf(px,W,x0,y1); d=getf(px,W,x1,y1)
            one=f32(1)
            col=[]
            for i in range(4):
                t1 = f32(f32(a[i]*f32(one-fx))*f32(one-fy))
                t2 = f32(f32(b[i]*fx)*f32(one-fy))
                t3 = f32(f32(c[i]*f32(one-fx))*fy)
                t4 = f32(f32(d[i]*fx)*fy)
                v = f32(f32(f32(t1+t2)+t3)+t4)
                v = min(max(v,f32(0)),f32(1))
                col.append(int(f32(v*f32(255))))
            out.append(tuple(col))
    return out

def scale(pic, factor):
    W,H,px=pic
    factor=f32(factor)
    nw=int(math.ceil(f32(f32(W)*factor))); nh=int(math.ceil(f32(f32(H)*factor)))
    step=f32(f32(1)/factor)
    return nw,nh,resample(W,H,px,nw,nh,step,step)

def size(pic, sx, sy):
    W,H,px=pic
    sx=f32(sx); sy=f32(sy)
    nw=int(math.ceil(sx)); nh=int(math.ceil(sy))
    return nw,nh,resample(W,H,px,nw,nh,f32(f32(W)/sx),f32(f32(H)/sy))

def rotate(pic, deg):
    W,H,px=pic
    th = f32(f32(deg)/f32(57.29578))
    s = f32(math.sin(float(th))); c = f32(math.cos(float(th)))
    hw=W//2; hh=H//2
    out=[]
    for i in range(H):
        dy=f32(i-hh)
        for j in range(W):
            dx=f32(j-hw)
            sY = f32(f32(f32(c*dy) - f32(s*dx)) + f32(hh))
            sX = f32(f32(f32(s*dy) + f32(c*dx)) + f32(hw))
            srcY=int(sY); srcX=int(sX)   # int() truncates toward zero
            if 0<=srcX<W and 0<=srcY<H: out.append(px[srcY*W+srcX])
            else: out.append((0,0,0,0))
    return W,H,out

cases = [
    ('"2x2, factor 2"', 'Scale(two, 2)', scale(pic2x2(), 2.0)),
    ('"2x2, factor 0.5"', 'Scale(two, 0.5f)', scale(pic2x2(), 0.5)),
    ('"3x5, factor 1.5"', 'Scale(three, 1.5f)', scale(pic3x5(), 1.5)),
    ('"3x5, factor 0.4"', 'Scale(three, 0.4f)', scale(pic3x5(), 0.4)),
    ('"3x5 to 2.2 x 1"', 'Size(three, {2.2f, 1})', size(pic3x5(), 2.2, 1)),
    ('"2x2 to 3 x 5"', 'Size(two, {3, 5})', size(pic2x2(), 3, 5)),
    ('"2x2, 90 degrees"', 'Rotate(two, 90)', rotate(pic2x2(), 90)),
    ('"2x2, 45 degrees"', 'Rotate(two, 45)', rotate(pic2x2(), 45)),
    ('"3x5, 90 degrees"', 'Rotate(three, 90)', rotate(pic3x5(), 90)),
    ('"3x5, 45 degrees"', 'Rotate(three, 45)', rotate(pic3x5(), 45)),
]
for name, op, (w, h, px) in cases:
    rows = ["{" + "}, {".join("%d, %d, %d, %d" % p for p in px[y * w:(y + 1) * w]) + "}" for y in range(h)]
    print("      {%s, %s, %d, %d,\n       {%s}}," % (name, op, w, h, ",\n        ".join(rows)))
